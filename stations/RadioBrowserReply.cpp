/*
 * Turns the directory's JSON text into plain values. Each public reader parses the whole reply,
 * checks its outer shape and gives std::nullopt when that is wrong, then picks fields by name
 * through Text and Number. Those two turn a missing or mistyped field into an empty string or 0,
 * so a wrong shape costs the whole reply but a wrong field costs just itself.
 */
#include "stations/RadioBrowserReply.h"

#include <nlohmann/json.hpp>

#include "core/TVUtf8Unit.h"

namespace awc::stations {
namespace {

using Json = nlohmann::json;

// The field names of the directory's replies.
constexpr char kUuid[] = "stationuuid";
constexpr char kName[] = "name";
constexpr char kUrl[] = "url";
constexpr char kUrlResolved[] = "url_resolved";
constexpr char kHomepage[] = "homepage";
constexpr char kFavicon[] = "favicon";
constexpr char kCodec[] = "codec";
constexpr char kCountryCode[] = "countrycode";
constexpr char kTags[] = "tags";
constexpr char kBitrate[] = "bitrate";
constexpr char kLastCheckOk[] = "lastcheckok";
constexpr char kClickCount[] = "clickcount";
constexpr char kOk[] = "ok";
constexpr char kStations[] = "stations";
constexpr char kStationsBroken[] = "stations_broken";
constexpr char kSoftwareVersion[] = "software_version";

// Parses without exceptions: a reply that is not JSON is a discarded value.
Json Parse(std::string_view reply) {
  // A discarded value is neither an array nor an object, so the shape check at the top of each
  // reader also rejects text that failed to parse.
  return Json::parse(ReplaceInvalidUtf8(reply), nullptr, /*allow_exceptions=*/false);
}

std::string Text(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// An integer reads as itself and true as 1, so a flag may come in either form; a fraction, a
// string or null gives 0.
long long Number(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end()) return 0;
  if (it->is_number_integer()) return it->get<long long>();
  return it->is_boolean() && it->get<bool>() ? 1 : 0;
}

// "rock,classic rock, 80s" lists three tags.
std::vector<std::string> Tags(const std::string& list) {
  std::vector<std::string> tags;
  std::size_t start = 0;
  // After the last comma min turns npos into the size, which puts start past the end and stops the
  // loop: for "a,b" start goes 0, 2, 4.
  while (start <= list.size()) {
    const std::size_t end = std::min(list.find(',', start), list.size());
    std::string tag = list.substr(start, end - start);
    // A tag of spaces alone is emptied here; the next line then finds npos, and npos + 1 wraps to
    // 0, which is still a valid position.
    tag.erase(0, tag.find_first_not_of(' '));
    tag.erase(tag.find_last_not_of(' ') + 1);
    if (!tag.empty()) tags.push_back(std::move(tag));
    start = end + 1;
  }
  return tags;
}

RadioBrowserStation ReadStation(const Json& entry) {
  RadioBrowserStation station;
  station.uuid = Text(entry, kUuid);
  station.name = Text(entry, kName);
  station.url = Text(entry, kUrl);
  station.url_resolved = Text(entry, kUrlResolved);
  station.homepage = Text(entry, kHomepage);
  station.favicon = Text(entry, kFavicon);
  station.codec = Text(entry, kCodec);
  station.country_code = Text(entry, kCountryCode);
  station.tags = Tags(Text(entry, kTags));
  const long long bitrate = Number(entry, kBitrate);
  // A rate outside 1 to 99999 counts as unknown, which also keeps the cast to int in range.
  station.bitrate = bitrate > 0 && bitrate < 100000 ? static_cast<int>(bitrate) : 0;
  station.last_check_ok = Number(entry, kLastCheckOk) == 1;
  station.click_count = Number(entry, kClickCount);
  return station;
}

}  // namespace

std::optional<std::vector<RadioBrowserStation>> ReadRadioBrowserStations(std::string_view reply) {
  const Json json = Parse(reply);
  if (!json.is_array()) return std::nullopt;
  std::vector<RadioBrowserStation> stations;
  stations.reserve(json.size());
  for (const Json& entry : json) {
    // One entry that is not an object rejects the whole list.
    if (!entry.is_object()) return std::nullopt;
    RadioBrowserStation station = ReadStation(entry);
    if (!station.uuid.empty()) stations.push_back(std::move(station));
  }
  return stations;
}

std::optional<bool> ReadRadioBrowserClickAnswer(std::string_view reply) {
  const Json json = Parse(reply);
  if (!json.is_object()) return std::nullopt;
  // Older servers of the directory spell the flag as a string.
  const auto ok = json.find(kOk);
  if (ok == json.end()) return std::nullopt;
  if (ok->is_boolean()) return ok->get<bool>();
  // Any other string, "True" included, reads as false.
  if (ok->is_string()) return ok->get<std::string>() == "true";
  return std::nullopt;
}

std::optional<RadioBrowserStats> ReadRadioBrowserStats(std::string_view reply) {
  const Json json = Parse(reply);
  // The stations field marks the reply as statistics; the other two may be missing.
  if (!json.is_object() || !json.contains(kStations)) return std::nullopt;
  return RadioBrowserStats{Number(json, kStations), Number(json, kStationsBroken),
                           Text(json, kSoftwareVersion)};
}

std::optional<std::vector<std::string>> ReadRadioBrowserServerNames(std::string_view reply) {
  const Json json = Parse(reply);
  if (!json.is_array()) return std::nullopt;
  std::vector<std::string> names;
  for (const Json& entry : json) {
    if (!entry.is_object()) return std::nullopt;
    std::string name = Text(entry, kName);
    if (!name.empty()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace awc::stations
