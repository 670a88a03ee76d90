// The engine module's entry points (see MediaEngine.h and MediaVersionEntry.h).
#include <mpv/client.h>

#include <type_traits>

#include "platform/mediaplayer/MediaEngine.h"
#include "platform/mediaplayer/MediaPlayerVersion.h"
#include "platform/mediaplayer/MediaVersionEntry.h"
#include "platform/mediaplayer/MpvMediaEngine.h"

extern "C" {

// Default visibility and C linkage let a loader find this by the plain name in
// kCreateMediaEngineSymbol.
__attribute__((visibility("default"))) MediaEngine* awc_media_create_engine(const MediaEngine::Setup& setup) {
  return CreateMpvMediaEngine(setup);
}

__attribute__((visibility("default"))) void awc_media_version_info(std::string& version_info) {
  mpv_handle* core = StartPlayerCore(true);
  // The core only proves that one can start; afterwards its pointer is merely compared with null.
  if (core) mpv_terminate_destroy(core);
  version_info = MediaPlayerVersionInfo(core != nullptr, mpv_client_api_version()).toStdString();
}

}  // extern "C"

// Callers reach these through raw symbol addresses, where a mismatched signature would go
// unnoticed; here it stops the build.
static_assert(std::is_same_v<decltype(awc_media_create_engine), CreateMediaEngineFunction>);
static_assert(std::is_same_v<decltype(awc_media_version_info), MediaVersionInfoFunction>);
