// The media player control's engine on libmpv (see MediaEngine.h); part of the engine module.
#pragma once

#include "platform/mediaplayer/MediaEngine.h"

struct mpv_handle;

// A libmpv player core with the control's stored settings, started (mpv_initialize); null when
// libmpv cannot start one. Sets the C numeric locale, which libmpv needs. Headless, it has no
// video and no sound output.
mpv_handle* StartPlayerCore(bool headless);

// A new engine, or null when no player core could start.
MediaEngine* CreateMpvMediaEngine(const MediaEngine::Setup& setup);
