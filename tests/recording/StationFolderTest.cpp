/*
 * Checks where a station's recordings go, using a fake environment backed by a map and a user-dirs
 * file in a temporary directory, so the real user's settings play no part.
 */
#include <gtest/gtest.h>

#include <map>

#include "recording/StationFolder.h"
#include "tests/support/TempDir.h"

namespace recording {
namespace {

TEST(StationFolderTest, MusicFolderFromTheEnvironmentThenUserDirsThenHome) {
  TempDir dir;
  const std::string home = dir.path().string();
  std::filesystem::create_directories(dir.path() / "config");
  WriteFile(dir.path() / "config/user-dirs.dirs",
            "# written by xdg-user-dirs-update\nXDG_MUSIC_DIR=\"$HOME/Tunes\"\n");
  struct Case {
    const char* what;
    std::map<std::string, std::string> env;
    std::filesystem::path folder;
  };
  // The second case expects $HOME in the file to be replaced by the HOME of the lookup. The third
  // leaves XDG_CONFIG_HOME out, so the file under "config" is not found and the default under HOME
  // applies.
  const Case cases[] = {
      {"XDG_MUSIC_DIR set", {{"HOME", home}, {"XDG_MUSIC_DIR", "/srv/music"}}, "/srv/music"},
      {"user-dirs.dirs", {{"HOME", home}, {"XDG_CONFIG_HOME", home + "/config"}}, home + "/Tunes"},
      {"neither", {{"HOME", home}}, home + "/Music"},
  };
  for (const Case& c : cases) {
    const EnvLookup env = [&c](const std::string& name) -> std::optional<std::string> {
      const auto found = c.env.find(name);
      if (found == c.env.end()) return std::nullopt;
      return found->second;
    };
    EXPECT_EQ(StationFolder("Radio 1/FM", env), c.folder / "AirwaveConsole" / "Radio 1_FM") << c.what;
  }
}

}  // namespace
}  // namespace recording
