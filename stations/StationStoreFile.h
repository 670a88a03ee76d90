// Where the station store lives, and how a file that cannot be used is set aside: renamed beside
// itself, never deleted, so that the user's stations can still be recovered by hand.
#pragma once

#include <chrono>
#include <string>

namespace awc::stations {

// $XDG_DATA_HOME/airwaveconsole/stations.sqlite; ~/.local/share/airwaveconsole/stations.sqlite
// when XDG_DATA_HOME is unset, empty or relative (relative ones are to be ignored, as XDG says).
std::string DefaultStationStorePath();

// Renames the database at path, and its WAL and shared-memory files when there, to
// "<path>.<reason>-<UTC time>" (e.g. "stations.sqlite.damaged-20261231T211850Z"), adding "-2",
// "-3", ... rather than replacing an earlier one. Returns the new name of the database; throws
// std::filesystem::filesystem_error when a rename fails.
std::string SetAsideFile(const std::string& path, const std::string& reason,
                         std::chrono::system_clock::time_point now);

}  // namespace awc::stations
