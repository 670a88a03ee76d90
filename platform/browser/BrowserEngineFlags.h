// The Chromium switches the browser engine's process runs with, beside the user's own.
#pragma once

#include <QByteArray>

namespace platform {

// flags (QTWEBENGINE_CHROMIUM_FLAGS) with Chromium's media session and media key handling turned
// off, so that a trailer's page is no second media player on the desktop's bus beside the
// program's own. Features the user disabled stay disabled.
QByteArray WithoutMediaSession(const QByteArray& flags);

}  // namespace platform
