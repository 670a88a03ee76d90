/*
 * Keeps favourites, recently played stations and the last directory search in one SQLite file. The
 * constructor opens the file, sets an unusable one aside and brings the schema up to date; the
 * outcome is held in mode_ and open_message_. Afterwards the list methods go through Read or
 * Write, which take the lock, test the mode and turn a SqliteError into a message for the caller.
 * Write also wraps its work in one transaction, so that a change is saved whole or not at all.
 */
#include "stations/StationStore.h"

#include <filesystem>
#include <string_view>

#include "stations/SqliteConnection.h"
#include "stations/StationStoreFile.h"

namespace awc::stations {
namespace {

// The station columns of every list, so that one bind and one read serve them all. Part of schema
// version 1 as it stands: a change to a column is a new schema step, never an edit here.
#define AWC_STATION_COLUMN_DEFINITIONS                                                              \
  " tab INTEGER NOT NULL, station_key TEXT NOT NULL, name TEXT NOT NULL, stream_url TEXT NOT NULL," \
  " genre TEXT NOT NULL, bitrate_kbps INTEGER NOT NULL, directory_id TEXT NOT NULL,"                \
  " listed INTEGER NOT NULL"

// Schema steps: step i brings a database from version i to i + 1.
constexpr const char* kSchemaSteps[kStationStoreSchemaVersion] = {
    "CREATE TABLE favourite (position INTEGER PRIMARY KEY," AWC_STATION_COLUMN_DEFINITIONS
    ", UNIQUE (tab, station_key));"
    // Rows of one tab in rowid order, so that a list is read without a sort.
    "CREATE INDEX favourite_by_tab ON favourite (tab);"
    // played grows with each play: a replaced row takes a new one, which moves it to the top.
    "CREATE TABLE recent (played INTEGER PRIMARY KEY," AWC_STATION_COLUMN_DEFINITIONS
    ", UNIQUE (tab, station_key));"
    "CREATE INDEX recent_by_tab ON recent (tab);"
    "CREATE TABLE last_search (only INTEGER PRIMARY KEY CHECK (only = 1), text TEXT NOT NULL);"
    "CREATE TABLE last_search_station (position INTEGER PRIMARY KEY," AWC_STATION_COLUMN_DEFINITIONS ");",
    // The logo's address; the stations kept by version 1 have none until the directory refreshes them.
    "ALTER TABLE favourite ADD COLUMN favicon_url TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE recent ADD COLUMN favicon_url TEXT NOT NULL DEFAULT '';"
    "ALTER TABLE last_search_station ADD COLUMN favicon_url TEXT NOT NULL DEFAULT '';",
};

// The station columns as BindStation binds them (?1 to ?9) and ReadStation reads them.
#define AWC_STATION_COLUMNS \
  "tab, station_key, name, stream_url, genre, bitrate_kbps, directory_id, listed, favicon_url"
// One placeholder for each column name above, in the same order. A new column has to be added to
// both lists, to BindStation and to ReadStations.
#define AWC_STATION_VALUES "?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9"

// A favourite added again is updated in place and so keeps its position in the list. directory_id
// is left out of the update because equal keys already mean equal ids.
constexpr char kAddFavourite[] = "INSERT INTO favourite (" AWC_STATION_COLUMNS ") VALUES (" AWC_STATION_VALUES
                                 ") ON CONFLICT (tab, station_key) DO UPDATE SET name = excluded.name,"
                                 " stream_url = excluded.stream_url, genre = excluded.genre,"
                                 " bitrate_kbps = excluded.bitrate_kbps, listed = excluded.listed,"
                                 " favicon_url = excluded.favicon_url";
constexpr char kRemoveFavourite[] = "DELETE FROM favourite WHERE tab = ?1 AND station_key = ?2";
constexpr char kIsFavourite[] = "SELECT 1 FROM favourite WHERE tab = ?1 AND station_key = ?2";
// Inserts give no position, so SQLite takes one more than the largest in the table; sorting by it
// gives the order in which the favourites were added.
constexpr char kFavourites[] =
    "SELECT " AWC_STATION_COLUMNS " FROM favourite WHERE tab = ?1 ORDER BY position";

// Unlike a favourite, a station already in the list has its old row deleted and a new one
// inserted.
constexpr char kAddPlayed[] =
    "INSERT OR REPLACE INTO recent (" AWC_STATION_COLUMNS ") VALUES (" AWC_STATION_VALUES ")";
// Keeps the ?2 highest played values of the tab and deletes its other rows: with 3, 5 and 8 and a
// limit of 2, row 3 goes. Both the outer and the inner query name the tab, so that other tabs lose
// nothing.
constexpr char kTrimPlayed[] =
    "DELETE FROM recent WHERE tab = ?1 AND played NOT IN"
    " (SELECT played FROM recent WHERE tab = ?1 ORDER BY played DESC LIMIT ?2)";
constexpr char kRemovePlayed[] = "DELETE FROM recent WHERE tab = ?1 AND station_key = ?2";
constexpr char kRecentlyPlayed[] =
    "SELECT " AWC_STATION_COLUMNS " FROM recent WHERE tab = ?1 ORDER BY played DESC";

// Two statements, so this must run through Execute; a prepared statement would clear the first
// table alone.
constexpr char kClearLastSearch[] = "DELETE FROM last_search; DELETE FROM last_search_station";
// The key is fixed at 1, which limits the table to one row. This plain INSERT fails if that row
// exists, so kClearLastSearch has to run before it.
constexpr char kSetLastSearchText[] = "INSERT INTO last_search (only, text) VALUES (1, ?1)";
constexpr char kAddLastSearchStation[] =
    "INSERT INTO last_search_station (" AWC_STATION_COLUMNS ") VALUES (" AWC_STATION_VALUES ")";
constexpr char kLastSearchText[] = "SELECT text FROM last_search";
constexpr char kLastSearchStations[] =
    "SELECT " AWC_STATION_COLUMNS " FROM last_search_station ORDER BY position";

// UNION drops repeats, so an id kept in both tables or under several tabs comes back once.
constexpr char kDirectoryIds[] =
    "SELECT directory_id FROM favourite WHERE directory_id <> ''"
    " UNION SELECT directory_id FROM recent WHERE directory_id <> '' ORDER BY 1";
// The lists whose directory stations a refresh updates.
constexpr const char* kRefreshedTables[] = {"favourite", "recent"};

// One entry per tab: the directory's id when there is one, else the stream address.
std::string StationKey(const StoredStation& station) {
  // The prefixes keep the two kinds of key apart, so an id can never match an address. A stream
  // saved once with an id and once without makes two entries.
  return station.directory_id.empty() ? "url:" + station.stream_url : "id:" + station.directory_id;
}

// Binds ?1 and ?2, the pair that identifies a row in favourite and recent. Statements that only
// find or delete a row need nothing more.
void BindKey(SqliteStatement& statement, const StoredStation& station) {
  statement.Bind(1, static_cast<std::int64_t>(station.tab)).Bind(2, StationKey(station));
}

void BindStation(SqliteStatement& statement, const StoredStation& station) {
  BindKey(statement, station);
  // The numbers follow AWC_STATION_COLUMNS. SQLite would not report two texts bound in swapped
  // places, so the order has to be checked by eye.
  statement.Bind(3, station.name)
      .Bind(4, station.stream_url)
      .Bind(5, station.genre)
      .Bind(6, station.bitrate_kbps)
      .Bind(7, station.directory_id)
      .Bind(8, std::int64_t{station.listed})
      .Bind(9, station.favicon_url);
}

std::vector<StoredStation> ReadStations(SqliteStatement& statement) {
  std::vector<StoredStation> stations;
  while (statement.Step()) {
    // Column 1, station_key, is skipped, since StationKey works it out again from the id or the
    // address. The braces fill StoredStation by position.
    stations.push_back({static_cast<StationTab>(statement.Integer(0)), statement.Text(2), statement.Text(3),
                        statement.Text(4), statement.Integer(5), statement.Text(6), statement.Integer(7) != 0,
                        statement.Text(8)});
  }
  return stations;
}

// For queries whose single parameter, ?1, is the tab.
std::vector<StoredStation> QueryStations(SqliteConnection& connection, const char* sql, StationTab tab) {
  SqliteStatement query = connection.Prepare(sql);
  query.Bind(1, static_cast<std::int64_t>(tab));
  return ReadStations(query);
}

void RunForStation(SqliteConnection& connection, const char* sql, const StoredStation& station) {
  SqliteStatement statement = connection.Prepare(sql);
  BindKey(statement, station);
  statement.Run();
}

constexpr char kNotKept[] = "; favourites and recently played stations are not kept in this run.";

// Thrown by Prepare and caught in Open. It is not a SqliteError, so the handler for a busy file
// inside Prepare lets it pass, and Open can tell a newer file from a damaged one.
struct NewerSchema {
  std::int64_t version;
};

std::string InUseByAnotherCopy(const std::string& path, const char* consequence) {
  return "The saved stations file " + path + " is in use by another copy of AirwaveConsole; " + consequence;
}

}  // namespace

// A file that cannot be opened does not make the constructor throw a SqliteError: the store then
// exists in mode kUnavailable, and its methods return the reason.
StationStore::StationStore(const std::string& path, StationStoreOptions options)
    : options_(options), path_(path) {
  awc::MutexLock guard(lock_);
  Open();
}

StationStore::~StationStore() = default;

StoreMode StationStore::Mode() const {
  awc::MutexLock guard(lock_);
  return mode_;
}

// Tries at most twice. A damaged or newer file is set aside after the first try, and the second
// one creates a fresh file at the same path; the other failures end in OpenFailed at once.
void StationStore::Open() {
  const std::filesystem::path folder = std::filesystem::path(path_).parent_path();
  std::error_code folder_error;
  // A folder that already exists is no error, and the error_code form reports a failure without
  // throwing.
  std::filesystem::create_directories(folder, folder_error);
  if (folder_error) {
    OpenFailed("The folder " + folder.string() + " for the saved stations could not be made (" +
               folder_error.message() + ")" + kNotKept);
    return;
  }
  // A file is set aside at most once per open: should the fresh one fail as well, the fault is not
  // in the file.
  for (int attempt = 0;; ++attempt) {
    // Filled by the handlers that go on to set the file aside; the other handlers return.
    std::string reason;
    std::string suffix;
    try {
      connection_ = std::make_unique<SqliteConnection>(path_, options_.lock_wait);
      Prepare();
      return;
    } catch (const NewerSchema& newer) {
      reason = "it comes from a newer version of AirwaveConsole (schema " + std::to_string(newer.version) +
               ", this one reads up to " + std::to_string(kStationStoreSchemaVersion) + ")";
      suffix = "newer-version";
    } catch (const SqliteError& error) {
      // Being locked says nothing against the file, and moving it would take it away from the copy
      // that is using it.
      if (error.IsBusy()) {
        OpenFailed(InUseByAnotherCopy(path_,
                                      "favourites and recently played stations are unavailable until that "
                                      "copy is closed and this one started again."));
        return;
      }
      // Faults other than damage, such as a file that may not be opened, leave the file where it
      // is. Damage in the second try ends here too.
      if (!error.IsDamage() || attempt > 0) {
        OpenFailed("The saved stations file " + path_ + " cannot be used (" + error.what() + ")" + kNotKept);
        return;
      }
      reason = std::string("it is damaged (") + error.what() + ")";
      suffix = "damaged";
    }
    // Only a newer schema gets here in the second try, for instance when a newer copy has made its
    // own file at the path in the meantime.
    if (attempt > 0) {
      OpenFailed(std::string("The new file could not be used either") + kNotKept);
      return;
    }
    // The connection is still open when Prepare has thrown, and has to let go of the file before
    // the file is set aside.
    connection_.reset();
    try {
      const std::string kept = SetAsideFile(path_, suffix, std::chrono::system_clock::now());
      // This text stays in place when the fresh file then opens for writing, and OpenFailed adds
      // its own reason to it when that file fails.
      open_message_ = "The saved stations file " + path_ + " could not be used because " + reason +
                      ". It was kept as " + kept + " and an empty list was started.";
    } catch (const std::filesystem::filesystem_error& error) {
      OpenFailed("The saved stations file " + path_ + " could not be used because " + reason +
                 ", and it could not be set aside (" + error.what() + ")" + kNotKept);
      return;
    }
  }
}

// Leaves connection_ null, so Read and Write must test mode_ before they use it.
void StationStore::OpenFailed(const std::string& why) {
  connection_.reset();
  mode_ = StoreMode::kUnavailable;
  open_message_ = open_message_.empty() ? why : open_message_ + " " + why;
}

// Checks the file, then its version, and only then changes anything, so that a damaged or newer
// file is set aside without new settings or tables. Throws NewerSchema or SqliteError; a lock held
// by another copy is accepted when the schema is already current.
void StationStore::Prepare() {
  SqliteConnection& connection = *connection_;
  // quick_check walks every page, as integrity_check does, but leaves out the comparison of each
  // index with its table, which costs as much again; what it finds is what a kill or a bad disk
  // does to a file, and with it 5,000 favourites open well inside 20 ms.
  const std::string check = connection.QueryText("PRAGMA quick_check(1)");
  // A file without faults gives the single row "ok"; otherwise the row describes the first fault
  // found.
  if (check != "ok") throw SqliteError::Corrupt("integrity check: " + check);
  const std::int64_t version = connection.QueryInteger("PRAGMA user_version");
  if (version > kStationStoreSchemaVersion) throw NewerSchema{version};
  // With a write-ahead log, readers go on while another connection writes, which is what makes the
  // read-only mode below useful.
  connection.Execute("PRAGMA journal_mode=WAL");
  // In WAL mode this level can lose the latest commits in a power cut, but it does not damage the
  // database.
  connection.Execute("PRAGMA synchronous=NORMAL");
  // The schema steps run in one write transaction, so that two copies opening a fresh file at once
  // apply each step once; it is taken even with no step to run, to learn at once whether another
  // copy holds the write lock.
  try {
    SqliteTransaction transaction(connection);
    // Read again under the write lock, because another copy may have upgraded the file since the
    // first read. If both copies saw 0, the second to get the lock finds the new version here and
    // runs no step.
    const std::int64_t current = connection.QueryInteger("PRAGMA user_version");
    if (current > kStationStoreSchemaVersion) throw NewerSchema{current};
    // A file at version 1 skips step 0, which would fail on the existing tables, and starts with
    // step 1.
    for (std::int64_t step = current; step < kStationStoreSchemaVersion; ++step) {
      connection.Execute(kSchemaSteps[step]);
    }
    connection.Execute(("PRAGMA user_version = " + std::to_string(kStationStoreSchemaVersion)).c_str());
    transaction.Commit();
  } catch (const SqliteError& error) {
    // Reading without the write lock works only when the tables already have the current form.
    // With an older schema the error goes on to Open, which makes the store unavailable.
    if (!error.IsBusy() || version != kStationStoreSchemaVersion) throw;
    mode_ = StoreMode::kReadOnly;
    open_message_ = InUseByAnotherCopy(
        path_,
        "favourites and recently played stations can be seen but not changed until that copy is "
        "closed and this one started again.");
  }
}

// Runs work under the lock and returns its value with an empty message. On failure the value is a
// default T and the message tells why, so an empty list alone does not show which of the two
// happened.
template <class T, class Work>
StoreAnswer<T> StationStore::Read(Work work) {
  awc::MutexLock guard(lock_);
  if (mode_ == StoreMode::kUnavailable) return {T{}, open_message_};
  try {
    return {work(*connection_), {}};
  } catch (const SqliteError& error) {
    return {T{}, "The saved stations could not be read from " + path_ + " (" + error.what() + ")."};
  }
}

// Runs work in a write transaction under the lock. If work or Commit throws, the transaction's
// destructor rolls back before the handler runs, so a failed status means that nothing of this
// change was kept.
template <class Work>
StoreStatus StationStore::Write(Work work) {
  awc::MutexLock guard(lock_);
  // Read-only mode is refused here as well, with the message that Prepare left.
  if (mode_ != StoreMode::kReadWrite) return {false, open_message_};
  try {
    SqliteTransaction transaction(*connection_);
    work(*connection_);
    transaction.Commit();
    return {true, {}};
  } catch (const SqliteError& error) {
    if (error.IsBusy()) return {false, InUseByAnotherCopy(path_, "the change was not saved.")};
    return {false, "The change could not be saved to " + path_ + " (" + error.what() + ")."};
  }
}

StoreStatus StationStore::AddFavourite(const StoredStation& station) {
  return Write([&](SqliteConnection& connection) {
    SqliteStatement add = connection.Prepare(kAddFavourite);
    BindStation(add, station);
    add.Run();
  });
}

StoreStatus StationStore::RemoveFavourite(const StoredStation& station) {
  return Write([&](SqliteConnection& connection) { RunForStation(connection, kRemoveFavourite, station); });
}

StoreAnswer<bool> StationStore::IsFavourite(const StoredStation& station) {
  return Read<bool>([&](SqliteConnection& connection) {
    SqliteStatement query = connection.Prepare(kIsFavourite);
    BindKey(query, station);
    // The existence of a row is the answer; its value is not read.
    return query.Step();
  });
}

StoreAnswer<std::vector<StoredStation>> StationStore::Favourites(StationTab tab) {
  return Read<std::vector<StoredStation>>(
      [&](SqliteConnection& connection) { return QueryStations(connection, kFavourites, tab); });
}

StoreStatus StationStore::AddPlayed(const StoredStation& station) { return AddPlayedInOrder({station}); }

// Takes the stations oldest first: each one added goes to the top of its tab, so the last in the
// vector ends up first in RecentlyPlayed. One transaction covers them all.
StoreStatus StationStore::AddPlayedInOrder(const std::vector<StoredStation>& stations) {
  return Write([&](SqliteConnection& connection) {
    SqliteStatement add = connection.Prepare(kAddPlayed);
    SqliteStatement trim = connection.Prepare(kTrimPlayed);
    for (const StoredStation& station : stations) {
      BindStation(add, station);
      add.Run();
      // SQLite refuses to bind to a statement that has been stepped and not reset, so without this
      // the second station would fail.
      add.Reset();
      // Trimmed by the tab of the station just added, as the vector may mix tabs.
      trim.Bind(1, static_cast<std::int64_t>(station.tab))
          .Bind(2, static_cast<std::int64_t>(kRecentlyPlayedPerTab))
          .Run();
      trim.Reset();
    }
  });
}

StoreStatus StationStore::RemovePlayed(const StoredStation& station) {
  return Write([&](SqliteConnection& connection) { RunForStation(connection, kRemovePlayed, station); });
}

StoreAnswer<std::vector<StoredStation>> StationStore::RecentlyPlayed(StationTab tab) {
  return Read<std::vector<StoredStation>>(
      [&](SqliteConnection& connection) { return QueryStations(connection, kRecentlyPlayed, tab); });
}

// Clears and refills both tables in one transaction, so a failure leaves the previous search in
// place.
StoreStatus StationStore::ReplaceLastSearch(const DirectorySearch& search) {
  return Write([&](SqliteConnection& connection) {
    connection.Execute(kClearLastSearch);
    connection.Prepare(kSetLastSearchText).Bind(1, search.text).Run();
    SqliteStatement add = connection.Prepare(kAddLastSearchStation);
    for (const StoredStation& station : search.stations) {
      BindStation(add, station);
      add.Run();
      add.Reset();
    }
  });
}

// When no search was saved, the text and the station list are both empty, with no error message.
StoreAnswer<DirectorySearch> StationStore::LastSearch() {
  return Read<DirectorySearch>([&](SqliteConnection& connection) {
    SqliteStatement stations = connection.Prepare(kLastSearchStations);
    return DirectorySearch{connection.QueryText(kLastSearchText), ReadStations(stations)};
  });
}

StoreAnswer<std::vector<std::string>> StationStore::DirectoryIds() {
  return Read<std::vector<std::string>>([&](SqliteConnection& connection) {
    std::vector<std::string> ids;
    SqliteStatement query = connection.Prepare(kDirectoryIds);
    while (query.Step()) ids.push_back(query.Text(0));
    return ids;
  });
}

// Updates the kept copies from a directory answer. If a and b were asked for and only a came back,
// a takes the new details and listed = 1, while b gets listed = 0 but keeps its old name and
// address. Stations saved without a directory id are not touched.
StoreStatus StationStore::RefreshFromDirectory(const std::vector<std::string>& asked_ids,
                                               const std::vector<StoredStation>& current) {
  return Write([&](SqliteConnection& connection) {
    // A table name cannot be a bound parameter, so it is joined into the SQL, and only from this
    // constant list.
    for (const char* table : kRefreshedTables) {
      // Every asked id is first marked unlisted; the ids the directory answered for are listed again.
      SqliteStatement unlist =
          connection.Prepare(std::string("UPDATE ") + table + " SET listed = 0 WHERE directory_id = ?1");
      for (const std::string& id : asked_ids) {
        unlist.Bind(1, id).Run();
        unlist.Reset();
      }
      // station_key needs no update: it is built from the id that the WHERE clause matches, not
      // from the address that changes here.
      SqliteStatement update =
          connection.Prepare(std::string("UPDATE ") + table +
                             " SET name = ?2, stream_url = ?3, genre = ?4, bitrate_kbps = ?5,"
                             " favicon_url = ?6, listed = 1 WHERE directory_id = ?1");
      for (const StoredStation& station : current) {
        // An empty id would match every row saved without one and overwrite them all with this
        // station.
        if (station.directory_id.empty()) continue;
        update.Bind(1, station.directory_id)
            .Bind(2, station.name)
            .Bind(3, station.stream_url)
            .Bind(4, station.genre)
            .Bind(5, station.bitrate_kbps)
            .Bind(6, station.favicon_url)
            .Run();
        update.Reset();
      }
    }
  });
}

}  // namespace awc::stations
