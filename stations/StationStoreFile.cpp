/*
 * Works out the default database path from the environment, and moves a database with its
 * companion files to a name that nothing on disk uses yet. The caller supplies the time for the
 * new name, and a clash is settled by counting up, not by overwriting.
 */
#include "stations/StationStoreFile.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>

namespace awc::stations {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompanionSuffixes[] = {"-wal", "-shm", "-journal"};

// An unset or empty HOME falls back to the user's password entry. With neither, the result is
// empty and DataHome() becomes the relative path ".local/share".
std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home && *home) return home;
  const passwd* entry = getpwuid(getuid());
  return entry && entry->pw_dir ? entry->pw_dir : "";
}

fs::path DataHome() {
  if (const char* data_home = std::getenv("XDG_DATA_HOME"); data_home && fs::path(data_home).is_absolute()) {
    return data_home;
  }
  return fs::path(HomeFolder()) / ".local" / "share";
}

std::string UtcStamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// Companions count too: a leftover "-wal" under an otherwise free name would be replaced by the
// rename, or taken for part of the renamed database.
bool AnyExists(const std::string& database) {
  if (fs::exists(database)) return true;
  for (const char* suffix : kCompanionSuffixes) {
    if (fs::exists(database + suffix)) return true;
  }
  return false;
}

}  // namespace

std::string DefaultStationStorePath() { return (DataHome() / "airwaveconsole" / "stations.sqlite").string(); }

std::string SetAsideFile(const std::string& path, const std::string& reason,
                         std::chrono::system_clock::time_point now) {
  const std::string base = path + "." + reason + "-" + UtcStamp(now);
  std::string kept = base;
  // If base is taken, the next names tried are base-2, then base-3.
  for (int copy = 2; AnyExists(kept); ++copy) kept = base + "-" + std::to_string(copy);
  // The WAL first: a database renamed without it would lose its last commits, and one left
  // behind would be taken up by the fresh file.
  for (const char* suffix : kCompanionSuffixes) {
    if (fs::exists(path + suffix)) fs::rename(path + suffix, kept + suffix);
  }
  fs::rename(path, kept);
  return kept;
}

}  // namespace awc::stations
