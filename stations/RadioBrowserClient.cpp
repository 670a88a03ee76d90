/*
 * Turns each directory call into a path, asks the mirrors for it one after another and gives the
 * JSON to a reader function. Every request goes through Fetch(), which spends one deadline across
 * the mirrors and tells their shared list which one answered. Stations() wraps it for the calls
 * that return stations, Search() and LookUp(). These calls share one HTTP client without a lock,
 * so they must not overlap.
 */
#include "stations/RadioBrowserClient.h"

#include <algorithm>
#include <chrono>

#include "awc_build_config.h"

namespace awc::stations {
namespace {

using Clock = std::chrono::steady_clock;

// The paths and parameters of the directory's API.
constexpr char kSearchPath[] = "/json/stations/search";
constexpr char kByUuidPath[] = "/json/stations/byuuid";
constexpr char kClickPath[] = "/json/url/";
constexpr char kStatsPath[] = "/json/stats";
constexpr char kServersPath[] = "/json/servers";
constexpr char kTagMark = '#';
constexpr int kMaxRedirects = 3;

// RFC 3986: everything but the unreserved characters is percent-encoded.
std::string PercentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  for (const char c : text) {
    // Unsigned, because a plain char may be negative and byte >> 4 would then index before kHex.
    // The two UTF-8 bytes of "é" become "%C3%A9".
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return encoded;
}

std::string Trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(" \t");
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t") - start + 1);
}

std::string SearchPath(const RadioBrowserQuery& query) {
  const std::string text = Trimmed(query.text);
  std::string path = kSearchPath;
  path += "?hidebroken=true&order=clickcount&reverse=true";
  // " # jazz " is trimmed to "# jazz" and asks for "tag=jazz"; "jazz" alone asks for "name=jazz".
  // Blank text adds neither filter.
  if (!text.empty() && text.front() == kTagMark) {
    path += "&tag=" + PercentEncode(Trimmed(text.substr(1)));
  } else if (!text.empty()) {
    path += "&name=" + PercentEncode(text);
  }
  // One station more than a page tells whether another page follows.
  path += "&offset=" + std::to_string(std::max(query.offset, 0));
  path += "&limit=" + std::to_string(kRadioBrowserPageSize + 1);
  return path;
}

// The paths begin with a slash, so a server address that ends in one would give two in a row.
std::string WithoutTrailingSlash(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

}  // namespace

const char* RadioBrowserStatusText(RadioBrowserStatus status) {
  switch (status) {
    case RadioBrowserStatus::kOk:
      return "";
    case RadioBrowserStatus::kUnreachable:
      return "The station directory could not be reached";
    case RadioBrowserStatus::kUnreadable:
      return "The station directory sent an answer that could not be read";
    case RadioBrowserStatus::kCancelled:
      return "The request to the station directory was cancelled";
  }
  return "";
}

RadioBrowserClient::RadioBrowserClient(std::shared_ptr<RadioBrowserMirrors> mirrors,
                                       RadioBrowserLimits limits)
    : mirrors_(std::move(mirrors)), limits_(limits) {
  http_.SetUserAgent(awc::build::kUserAgent);
  http_.SetReadTimeout(limits_.read_timeout_ms);
  http_.SetMaxReplyBytes(limits_.max_reply_bytes);
  http_.SetMaxRedirects(kMaxRedirects);
}

void RadioBrowserClient::SetCancelCheck(std::function<bool()> cancelled) {
  // Kept twice: cancelled_ is asked between mirrors, the HTTP client's copy while a request waits.
  // The copy must come before the move below.
  cancelled_ = cancelled;
  http_.SetCancelCheck(std::move(cancelled));
}

template <class Read>
auto RadioBrowserClient::Fetch(const std::string& path, Read read) const
    -> Answer<typename std::invoke_result_t<Read, std::string_view>::value_type> {
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limits_.deadline_ms);
  // Becomes kUnreadable at the first reply that cannot be read and stays so, even when the mirrors
  // after it do not answer at all.
  RadioBrowserStatus failure = RadioBrowserStatus::kUnreachable;
  for (const std::string& server : mirrors_->InOrder()) {
    if (Cancelled()) return {RadioBrowserStatus::kCancelled, std::nullopt};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) break;
    // Each mirror gets only what is left: with 15000 ms in all and 6000 spent on the first, the
    // second has 9000.
    http_.SetDeadline(static_cast<int>(left));
    const std::optional<std::string> reply = http_.Get(WithoutTrailingSlash(server) + path);
    if (!reply) continue;
    auto value = read(*reply);
    if (!value) {
      // A mirror behind a captive portal or in trouble; another may still answer properly.
      failure = RadioBrowserStatus::kUnreadable;
      continue;
    }
    // The server goes back exactly as InOrder() gave it, trailing slash included, because the
    // mirrors find it by comparing the text.
    mirrors_->MarkAnswered(server);
    return {RadioBrowserStatus::kOk, std::move(value)};
  }
  // Asked once more, since a cancel during the last mirror's request ends the loop without
  // reaching the check at its top.
  return {Cancelled() ? RadioBrowserStatus::kCancelled : failure, std::nullopt};
}

RadioBrowserPage RadioBrowserClient::Stations(const std::string& path) const {
  auto answer = Fetch(path, ReadRadioBrowserStations);
  if (!answer.value) return {answer.status, {}, false};
  return {RadioBrowserStatus::kOk, std::move(*answer.value), false};
}

RadioBrowserPage RadioBrowserClient::Search(const RadioBrowserQuery& query) const {
  RadioBrowserPage page = Stations(SearchPath(query));
  // With a page size of 100, 101 stations were asked for: 101 back means one is cut off and
  // has_more is set, 100 or fewer means this is the last page. A failed call has no stations and
  // passes through unchanged.
  if (page.stations.size() > static_cast<std::size_t>(kRadioBrowserPageSize)) {
    page.stations.resize(kRadioBrowserPageSize);
    page.has_more = true;
  }
  return page;
}

// 250 uuids make three requests, of 100, 100 and 50. An empty list makes none and returns kOk with
// no stations.
RadioBrowserPage RadioBrowserClient::LookUp(const std::vector<std::string>& uuids) const {
  RadioBrowserPage found;
  // A page's worth of uuids a request keeps the address short.
  for (std::size_t start = 0; start < uuids.size(); start += kRadioBrowserPageSize) {
    std::string list;
    const std::size_t end = std::min(uuids.size(), start + kRadioBrowserPageSize);
    for (std::size_t i = start; i < end; ++i) list += (i > start ? "," : "") + PercentEncode(uuids[i]);
    RadioBrowserPage part = Stations(std::string(kByUuidPath) + "?uuids=" + list);
    // One failed request discards the parts already found; a partial list under kOk would make the
    // uuids not looked up seem gone from the directory.
    if (part.status != RadioBrowserStatus::kOk) return {part.status, {}, false};
    std::move(part.stations.begin(), part.stations.end(), std::back_inserter(found.stations));
  }
  return found;
}

bool RadioBrowserClient::CountClick(const std::string& uuid) const {
  if (uuid.empty()) return false;
  const auto answer = Fetch(kClickPath + PercentEncode(uuid), ReadRadioBrowserClickAnswer);
  // A false read from a reply is still an answer, so no other mirror is asked; only a missing
  // value, from a failed or cancelled call, is turned into false here.
  return answer.value.value_or(false);
}

std::optional<RadioBrowserStats> RadioBrowserClient::Stats() const {
  return Fetch(kStatsPath, ReadRadioBrowserStats).value;
}

std::optional<std::vector<std::string>> RadioBrowserClient::ServerNames() const {
  return Fetch(kServersPath, ReadRadioBrowserServerNames).value;
}

}  // namespace awc::stations
