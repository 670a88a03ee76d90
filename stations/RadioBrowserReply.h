// Reads the directory's JSON replies. A reply is taken as UTF-8: bytes that are not valid UTF-8
// become U+FFFD before parsing (text in any other script, right-to-left included, stays as it
// is). A reply that is not the expected JSON reads as std::nullopt, never as an exception.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stations/RadioBrowserStation.h"

namespace awc::stations {

// The stations of /json/stations/search and /json/stations/byuuid. An entry without a uuid is
// left out; a field of the wrong type reads as empty.
std::optional<std::vector<RadioBrowserStation>> ReadRadioBrowserStations(std::string_view reply);

// The answer of /json/url/{stationuuid}: whether the directory counted the click.
std::optional<bool> ReadRadioBrowserClickAnswer(std::string_view reply);

// /json/stats, as far as the player shows it.
struct RadioBrowserStats {
  long long stations = 0;
  long long stations_broken = 0;
  std::string software_version;
};
std::optional<RadioBrowserStats> ReadRadioBrowserStats(std::string_view reply);

// The host names of /json/servers.
std::optional<std::vector<std::string>> ReadRadioBrowserServerNames(std::string_view reply);

}  // namespace awc::stations
