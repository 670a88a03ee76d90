// Where the store lives, and how a file is set aside beside itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "stations/StationStoreFile.h"
#include "tests/support/TempDir.h"

namespace awc::stations {
namespace {

// Sets or unsets one environment variable for its scope.
class ScopedEnvironment {
 public:
  // The old value is copied before Set(), because setenv may invalidate the pointer getenv
  // returned. The name is kept as a bare pointer and must outlive this object; the callers pass
  // literals.
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    Set(value);
  }
  ~ScopedEnvironment() { Set(old_); }
  // A copy would restore the variable a second time, at the end of its own scope.
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  void Set(const std::optional<std::string>& value) {
    if (value) {
      setenv(name_, value->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

  const char* name_;
  std::optional<std::string> old_;
};

struct PathCase {
  const char* what;
  // Without a value the variable is unset, which is a different case from being set to "".
  std::optional<std::string> data_home;
  std::string expected;
};

TEST(StationStoreFileTest, TheStoreIsInXdgDataHomeOrElseInTheHomeFolder) {
  const PathCase cases[] = {
      {"absolute", "/data/home", "/data/home/airwaveconsole/stations.sqlite"},
      {"unset", std::nullopt, "/home/listener/.local/share/airwaveconsole/stations.sqlite"},
      {"empty", "", "/home/listener/.local/share/airwaveconsole/stations.sqlite"},
      {"relative, which XDG says to ignore", "data/home",
       "/home/listener/.local/share/airwaveconsole/stations.sqlite"},
  };
  // Fixes the home folder, so the expected fallback paths do not depend on who runs the test.
  ScopedEnvironment home("HOME", "/home/listener");
  for (const PathCase& test : cases) {
    SCOPED_TRACE(test.what);
    ScopedEnvironment data_home("XDG_DATA_HOME", test.data_home);
    EXPECT_EQ(DefaultStationStorePath(), test.expected);
  }
}

TEST(StationStoreFileTest, SetAsideMovesTheDatabaseWithItsWalAndNeverOverAnEarlierOne) {
  TempDir folder;
  const std::string path = (folder.path() / "stations.sqlite").string();
  // Both calls get the same moment, so their names would collide: the second file has to take the
  // suffix "-2" to leave the first in place.
  const auto now = std::chrono::system_clock::from_time_t(1798761600);  // 2027-01-01T00:00:00Z
  WriteFile(path, "first");
  WriteFile(path + "-wal", "first wal");
  const std::string first = SetAsideFile(path, "damaged", now);
  EXPECT_EQ(first, path + ".damaged-20270101T000000Z");

  WriteFile(path, "second");
  const std::string second = SetAsideFile(path, "damaged", now);
  EXPECT_EQ(second, first + "-2");

  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(path + "-wal"));
  EXPECT_EQ(ReadFile(first), "first");
  // SQLite looks for a write-ahead log under the database's name plus "-wal". The log must follow
  // the new name, or changes that exist just in the log would be lost to the kept copy.
  EXPECT_EQ(ReadFile(first + "-wal"), "first wal");
  EXPECT_EQ(ReadFile(second), "second");
}

}  // namespace
}  // namespace awc::stations
