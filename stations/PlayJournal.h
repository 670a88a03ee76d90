// The plays made while the station store is closed, kept in a small file beside it until the store
// opens and takes them into Recently Played: a user who never opens the store's lists never loads
// SQLite, and still finds every play there once they do.
//
// Kills: each play is one record written with a single write() to a file opened for appending, so
// that the records of two copies never interleave and a kill leaves at most a torn last record.
// Each record starts with a marker and carries its length and a checksum, so that a torn record
// or bytes that are not a record are left out, never read as a play, and the records after them
// (appended by a later run) are still found.
//
// Threads: every call touches the disk, so the windows call it off the main thread. Appends from
// any number of threads or copies at once are whole records each.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "stations/StationStore.h"

namespace awc::stations {

struct JournalPlay {
  StoredStation station;
  std::chrono::system_clock::time_point played;

  bool operator==(const JournalPlay&) const = default;
};

// "<store_path>-plays", beside the store and set apart from it by the name SQLite never uses.
std::string PlayJournalPath(const std::string& store_path);

class PlayJournal {
 public:
  explicit PlayJournal(std::string path) : path_(std::move(path)) {}

  // Appends one record, creating the file and its folder when missing. Empty on success,
  // else a sentence the window can show.
  std::string Append(const JournalPlay& play) const;
  // The whole records, in the order played: by time, and those of one time in the file's order.
  // None when the file is missing or cannot be read.
  std::vector<JournalPlay> Read() const;
  // Removes the file once its plays are kept elsewhere; a missing file is no error.
  void Remove() const;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace awc::stations
