/*
 * Builds the path of a station's recordings from environment variables and, when they name no
 * music folder, from the user-dirs.dirs file. It only computes the path and creates nothing. All
 * variables are read through the lookup passed in.
 */
#include "recording/StationFolder.h"

#include <cstdlib>
#include <fstream>

#include "recording/TrackNames.h"

namespace recording {

namespace {

// The value of XDG_MUSIC_DIR in a user-dirs.dirs file: a shell assignment of a quoted path that
// is absolute or starts with "$HOME/" (the format xdg-user-dirs-update writes).
std::optional<std::string> UserDirsMusic(const std::filesystem::path& file, const std::string& home) {
  std::ifstream in(file);
  std::string line;
  const std::string key = "XDG_MUSIC_DIR=";
  while (std::getline(in, line)) {
    // A match at position 0 only, so commented-out lines are passed over.
    if (line.rfind(key, 0) != 0) continue;
    std::string value = line.substr(key.size());
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
      value = value.substr(1, value.size() - 2);
    // With home "/home/u", "$HOME/Musik" becomes "/home/u/Musik".
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    // A value that is not absolute is skipped and the search goes on. A file that cannot be opened
    // yields no lines and so no value.
    if (!value.empty() && value.front() == '/') return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> ProcessEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  // Unset gives nullopt, while set but empty gives an empty string; StationFolder treats both as
  // unset for the two XDG variables.
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::filesystem::path StationFolder(const std::string& station, const EnvLookup& env) {
  const std::string home = env("HOME").value_or("");
  std::optional<std::string> music = env("XDG_MUSIC_DIR");
  if (!music || music->empty()) {
    const std::optional<std::string> config = env("XDG_CONFIG_HOME");
    const std::filesystem::path config_dir =
        config && !config->empty() ? std::filesystem::path(*config) : std::filesystem::path(home) / ".config";
    music = UserDirsMusic(config_dir / "user-dirs.dirs", home);
  }
  const std::filesystem::path base =
      music ? std::filesystem::path(*music) : std::filesystem::path(home) / "Music";
  std::string name = SafeFileName(station);
  // An empty name would put the recordings straight into the folder all stations share.
  if (name.empty()) name = "Station";
  return base / "AirwaveConsole" / name;
}

}  // namespace recording
