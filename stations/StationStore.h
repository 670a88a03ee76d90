// The user's stations kept between runs: Favourites and Recently Played of the Radio and TV tabs
// and the last directory search, in one SQLite file (schema version in user_version).
//
// Threads: every call may touch the disk, so the windows call it off the main thread; any number
// of threads may call one store at once (one connection under one lock, calls run one at a time).
// No call ever waits longer than the lock wait for another copy of the program.
//
// Kills: each change is one transaction, so a kill at any moment leaves every list as it was
// before the change or as it is after it. The journal is a WAL with synchronous=NORMAL: a commit
// is whole once it reaches the OS, so a killed program loses nothing it committed, and a power
// cut may lose the last commits but never breaks the file; the fsync that FULL adds to each
// commit buys nothing against a kill.
//
// Opening never fails: a damaged file, or one from a newer version, is set aside beside itself
// and a fresh store is started; a file that another copy keeps locked past the lock wait is opened
// read-only, or not at all when even reading waits. OpenMessage() then says what happened.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"

namespace awc::stations {

class SqliteConnection;

inline constexpr int kStationStoreSchemaVersion = 2;
inline constexpr std::size_t kRecentlyPlayedPerTab = 50;

enum class StationTab : std::int64_t { kRadio = 0, kTv = 1 };

// Everything needed to play a station with no directory reachable.
struct StoredStation {
  StationTab tab = StationTab::kRadio;
  std::string name;
  std::string stream_url;
  std::string genre;
  std::int64_t bitrate_kbps = 0;
  // The directory's station uuid; empty for a station that did not come from the directory.
  std::string directory_id;
  // False once the directory no longer lists it; the station stays playable from what is kept.
  bool listed = true;
  // The address of the station's logo as the directory gives it (its favicon); empty for none.
  std::string favicon_url{};

  bool operator==(const StoredStation&) const = default;
};

struct DirectorySearch {
  std::string text;
  std::vector<StoredStation> stations;  // in the directory's order
};

// What a call tells its caller: empty error on success, else a sentence the window can show.
template <class T>
struct StoreAnswer {
  T value{};
  std::string error;
  bool Ok() const { return error.empty(); }
};
using StoreStatus = StoreAnswer<bool>;

enum class StoreMode {
  kReadWrite,
  kReadOnly,     // another copy holds the write lock: lists are read, changes are refused
  kUnavailable,  // the file cannot be used at all: every call answers with the open message
};

struct StationStoreOptions {
  // How long any call waits for another copy's lock before it gives up.
  std::chrono::milliseconds lock_wait{2000};
};

class StationStore {
 public:
  // Opens or creates the store at path, creating its folder; see the top of this file.
  explicit StationStore(const std::string& path, StationStoreOptions options = {});
  ~StationStore();
  StationStore(const StationStore&) = delete;
  StationStore& operator=(const StationStore&) = delete;

  StoreMode Mode() const AWC_EXCLUDES(lock_);
  // Empty after a plain open; otherwise what happened to the file, for the window to show once.
  const std::string& OpenMessage() const { return open_message_; }

  // A station is one entry per tab: the same directory id, or for a station without one the same
  // stream address. Favourites list in the order they were first added; adding one that is there
  // already keeps its place and takes the new fields.
  StoreStatus AddFavourite(const StoredStation& station) AWC_EXCLUDES(lock_);
  StoreStatus RemoveFavourite(const StoredStation& station) AWC_EXCLUDES(lock_);
  StoreAnswer<bool> IsFavourite(const StoredStation& station) AWC_EXCLUDES(lock_);
  StoreAnswer<std::vector<StoredStation>> Favourites(StationTab tab) AWC_EXCLUDES(lock_);

  // Recently Played: the last kRecentlyPlayedPerTab of each tab, most recent first; playing one
  // that is there already moves it to the top with the new fields.
  StoreStatus AddPlayed(const StoredStation& station) AWC_EXCLUDES(lock_);
  // Plays in the order they were made, as AddPlayed of each in turn, in one transaction: all are
  // kept or none. Taking the same plays again leaves the list as it is, since each moves its station
  // to the top in the same order.
  StoreStatus AddPlayedInOrder(const std::vector<StoredStation>& stations) AWC_EXCLUDES(lock_);
  StoreStatus RemovePlayed(const StoredStation& station) AWC_EXCLUDES(lock_);
  StoreAnswer<std::vector<StoredStation>> RecentlyPlayed(StationTab tab) AWC_EXCLUDES(lock_);

  // The last directory search, replaced whole by each new one; empty before the first.
  StoreStatus ReplaceLastSearch(const DirectorySearch& search) AWC_EXCLUDES(lock_);
  StoreAnswer<DirectorySearch> LastSearch() AWC_EXCLUDES(lock_);

  // The directory ids of the favourites and recently played stations of both tabs, to ask the
  // directory about.
  StoreAnswer<std::vector<std::string>> DirectoryIds() AWC_EXCLUDES(lock_);
  // The directory's answer to a question about asked_ids: each station of current (by its
  // directory_id) takes the directory's fields and is listed; every other asked id is marked no
  // longer listed and keeps its last fields. The tab of current is ignored.
  StoreStatus RefreshFromDirectory(const std::vector<std::string>& asked_ids,
                                   const std::vector<StoredStation>& current) AWC_EXCLUDES(lock_);

 private:
  // Opens the file, setting it aside once when it is damaged or too new.
  void Open() AWC_REQUIRES(lock_);
  // Checks the file and brings its schema up to date; throws SqliteError or NewerSchema.
  void Prepare() AWC_REQUIRES(lock_);
  // Leaves the store unavailable, saying why after what the open said before.
  void OpenFailed(const std::string& why) AWC_REQUIRES(lock_);
  // Runs work on the connection and turns a failure into the answer's error.
  template <class T, class Work>
  StoreAnswer<T> Read(Work work) AWC_EXCLUDES(lock_);
  template <class Work>
  StoreStatus Write(Work work) AWC_EXCLUDES(lock_);

  const StationStoreOptions options_;
  const std::string path_;
  std::string open_message_;  // set by the constructor only
  mutable awc::Mutex lock_;   // guards the connection, which SQLite must not see used by two threads
  std::unique_ptr<SqliteConnection> connection_ AWC_GUARDED_BY(lock_);
  StoreMode mode_ AWC_GUARDED_BY(lock_) = StoreMode::kReadWrite;
};

}  // namespace awc::stations
