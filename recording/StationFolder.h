// Where a station's recordings go: the user's music folder, as the XDG user directories name it.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace recording {

// The environment, by variable name; std::getenv unless a test gives its own.
using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;
std::optional<std::string> ProcessEnv(const std::string& name);

// $XDG_MUSIC_DIR when set, else XDG_MUSIC_DIR of $XDG_CONFIG_HOME/user-dirs.dirs (~/.config when
// unset), else ~/Music; then "AirwaveConsole/<station made safe>".
std::filesystem::path StationFolder(const std::string& station, const EnvLookup& env = ProcessEnv);

}  // namespace recording
