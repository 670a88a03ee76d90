// The engine module's version entry point, for the version check's probe program (Qt-free, so
// that the probe needs nothing but the module loader).
#pragma once

#include <string>

// Fills version_info with the control's versionInfo text (MediaPlayerVersion.h) for the libmpv the
// module is linked to, starting a player core as the control does to find out whether one starts.
using MediaVersionInfoFunction = void(std::string& version_info);
inline constexpr char kMediaVersionInfoSymbol[] = "awc_media_version_info";
