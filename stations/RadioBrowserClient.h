// The calls of the community station directory (radio-browser's JSON API): searches, lookups by
// uuid, the click count, the statistics. Each call blocks the calling thread for up to
// RadioBrowserLimits::deadline_ms, so the windows use RadioBrowserSearcher and
// RadioBrowserClickCounter, which make these calls on threads of their own. A client is used by
// one thread at a time; the mirrors it asks are shared.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/http/PlatformHttp.h"
#include "stations/RadioBrowserMirrors.h"
#include "stations/RadioBrowserReply.h"
#include "stations/RadioBrowserStation.h"

namespace awc::stations {

// Stations of one page of search results.
inline constexpr int kRadioBrowserPageSize = 100;

struct RadioBrowserLimits {
  int read_timeout_ms = 5000;                     // connecting, then each wait for the next byte, per mirror
  int deadline_ms = 15000;                        // the whole call, across every mirror it tries
  std::size_t max_reply_bytes = 8 * 1024 * 1024;  // a page of 100 is some 150 KiB
};

// What the user typed: a station's name, or a tag after "#" ("#jazz"). Results come ordered by
// popularity, working stations only, one page at a time.
struct RadioBrowserQuery {
  std::string text;
  int offset = 0;

  RadioBrowserQuery NextPage() const { return {text, offset + kRadioBrowserPageSize}; }
  bool operator==(const RadioBrowserQuery&) const = default;
};

enum class RadioBrowserStatus {
  kOk,
  kUnreachable,  // no mirror answered in time with a 2xx status
  kUnreadable,   // a mirror answered, but not with the JSON asked for
  kCancelled,    // the cancel check said stop
};

// The text a window shows for a status; empty for kOk.
const char* RadioBrowserStatusText(RadioBrowserStatus status);

struct RadioBrowserPage {
  RadioBrowserStatus status = RadioBrowserStatus::kOk;
  std::vector<RadioBrowserStation> stations;  // empty unless status is kOk
  bool has_more = false;                      // a search whose NextPage() has more stations
};

class RadioBrowserClient {
 public:
  explicit RadioBrowserClient(std::shared_ptr<RadioBrowserMirrors> mirrors, RadioBrowserLimits limits = {});

  // Asked on the calling thread while a call waits (see HttpClient::SetCancelCheck); true ends
  // the call with kCancelled.
  void SetCancelCheck(std::function<bool()> cancelled);

  RadioBrowserPage Search(const RadioBrowserQuery& query) const;
  // The stations among uuids that the directory still lists, with their current fields, in any
  // order. Unless the status is kOk nothing is known: a missing uuid is not a station gone.
  RadioBrowserPage LookUp(const std::vector<std::string>& uuids) const;
  // Counts one play of the station, as the directory asks of players; whether it was counted.
  bool CountClick(const std::string& uuid) const;
  std::optional<RadioBrowserStats> Stats() const;
  // The host names of the directory's mirrors, as one of them lists them.
  std::optional<std::vector<std::string>> ServerNames() const;

 private:
  template <class Value>
  struct Answer {
    RadioBrowserStatus status;
    std::optional<Value> value;
  };
  // Asks the mirrors in turn, until one gives a reply that read() reads, or the deadline passes.
  template <class Read>
  auto Fetch(const std::string& path, Read read) const
      -> Answer<typename std::invoke_result_t<Read, std::string_view>::value_type>;
  RadioBrowserPage Stations(const std::string& path) const;
  bool Cancelled() const { return cancelled_ && cancelled_(); }

  std::shared_ptr<RadioBrowserMirrors> mirrors_;
  RadioBrowserLimits limits_;
  std::function<bool()> cancelled_;
  mutable platform::HttpClient http_;
};

}  // namespace awc::stations
