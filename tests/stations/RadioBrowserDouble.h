// A local double of the station directory's API (radio-browser) on cpp-httplib, on a free port
// of 127.0.0.1: search, lookup by uuid, the click call, stats and the servers list. A mirror
// that fails answers 503 to everything; one that stalls accepts and never answers until the
// double is destroyed.
#pragma once

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/HttpTestServer.h"

namespace awc_test {

// Fixed at construction, since it decides which routes are registered.
enum class MirrorBehaviour { kAnswers, kFails, kStalls };

struct DoubleStation {
  std::string uuid;
  std::string name;  // bytes as sent, valid UTF-8 or not
  std::string url;
  std::string url_resolved;
  std::string tags;
  long long clickcount = 0;
  int lastcheckok = 1;
  std::string favicon{};  // the logo's address, "" for none
};

class RadioBrowserDouble {
 public:
  // Routes are registered before the server listens. The port is bound before the thread starts,
  // so Url() is valid as soon as the constructor returns.
  explicit RadioBrowserDouble(MirrorBehaviour behaviour = MirrorBehaviour::kAnswers) {
    if (behaviour == MirrorBehaviour::kAnswers) {
      server_.Get("/json/stations/search",
                  [this](const httplib::Request& q, httplib::Response& r) { Search(q, r); });
      server_.Get("/json/stations/byuuid",
                  [this](const httplib::Request& q, httplib::Response& r) { ByUuid(q, r); });
      // The group in the pattern captures the uuid, which Click reads as matches[1].
      server_.Get(R"(/json/url/([^/]+))",
                  [this](const httplib::Request& q, httplib::Response& r) { Click(q, r); });
      server_.Get("/json/stats", [this](const httplib::Request& q, httplib::Response& r) {
        Record(q);
        // Taken after Record, which locks the same mutex; locking it first would deadlock.
        std::lock_guard lock(mutex_);
        r.set_content(R"({"supported_version":1,"software_version":"0.7.24","status":"OK","stations":)" +
                          std::to_string(stations_.size()) + R"(,"stations_broken":0,"tags":10})",
                      "application/json");
      });
      server_.Get("/json/servers", [this](const httplib::Request& q, httplib::Response& r) {
        Record(q);
        r.set_content(R"([{"ip":"127.0.0.1","name":"one.example"},{"ip":"::1","name":"two.example"}])",
                      "application/json");
      });
    } else if (behaviour == MirrorBehaviour::kFails) {
      server_.Get(R"(/.*)", [this](const httplib::Request& q, httplib::Response& r) {
        Record(q);
        r.status = 503;
        r.set_content("<html><body>Service Unavailable</body></html>", "text/html");
      });
    } else {
      server_.Get(R"(/.*)", [this](const httplib::Request& q, httplib::Response&) {
        Record(q);
        Hold();
      });
    }
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = ListenInBackground(server_);
  }
  // Held handlers must be released before the join, or the server would wait for them for ever.
  // The flag is set under the mutex so that a handler about to wait cannot miss the wake-up.
  ~RadioBrowserDouble() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_); }

  // The handlers run on server threads, so the list is replaced under the mutex. Clicks counted so
  // far stay.
  void SetStations(std::vector<DoubleStation> stations) {
    std::lock_guard lock(mutex_);
    stations_ = std::move(stations);
  }
  // Every search answers this body instead, sent in pieces up to its length.
  void SetSearchReply(std::string body, std::string content_type) {
    // An empty body brings the normal search back.
    std::lock_guard lock(mutex_);
    search_reply_ = std::move(body);
    search_reply_type_ = std::move(content_type);
  }
  // Every search answers with this many bytes of JSON-looking text, made as they are sent.
  void SetEndlessSearchReply(std::size_t bytes) {
    // Zero turns this off. While it is set, it goes before a body given to SetSearchReply.
    std::lock_guard lock(mutex_);
    endless_reply_bytes_ = bytes;
  }
  // A search for this name waits until the double is destroyed.
  void SetStallingName(std::string name) {
    std::lock_guard lock(mutex_);
    stalling_name_ = std::move(name);
  }

  int Requests() const { return requests_; }
  // How many requests are being held right now, where Requests() counts all that were recorded
  // since the start.
  int Holding() const { return holding_; }
  std::size_t BytesSent() const { return bytes_sent_; }
  int Clicks(const std::string& uuid) const {
    std::lock_guard lock(mutex_);
    const auto it = clicks_.find(uuid);
    // A uuid that was never clicked gives 0, and the lookup adds no entry.
    return it == clicks_.end() ? 0 : it->second;
  }
  // The parameters and user agent of the last request.
  httplib::Params LastParams() const {
    std::lock_guard lock(mutex_);
    return last_params_;
  }
  std::string LastUserAgent() const {
    std::lock_guard lock(mutex_);
    return last_user_agent_;
  }

 private:
  // Escapes quotes and backslashes and passes other bytes on as they are, so a name with a bare e9
  // byte reaches the client as invalid UTF-8. Control characters are not escaped, so station texts
  // must not contain them.
  static std::string JsonString(const std::string& bytes) {
    std::string text = "\"";
    for (const char c : bytes) {
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    return text + "\"";
  }
  static std::string StationJson(const DoubleStation& s) {
    std::ostringstream out;
    out << R"({"changeuuid":"c-)" << s.uuid << R"(","stationuuid":)" << JsonString(s.uuid) << R"(,"name":)"
        << JsonString(s.name) << R"(,"url":)" << JsonString(s.url) << R"(,"url_resolved":)"
        << JsonString(s.url_resolved) << R"(,"homepage":"","favicon":)" << JsonString(s.favicon)
        << R"(,"tags":)" << JsonString(s.tags)
        << R"(,"countrycode":"DE","codec":"MP3","bitrate":128,"lastcheckok":)" << s.lastcheckok
        << R"(,"clickcount":)" << s.clickcount << "}";
    return out.str();
  }
  static std::string ListJson(const std::vector<DoubleStation>& stations) {
    std::string text = "[";
    // The text is longer than "[" from the second station on, which puts commas only between
    // entries. No stations give "[]".
    for (const DoubleStation& s : stations) text += (text.size() > 1 ? "," : "") + StationJson(s);
    return text + "]";
  }

  // Call it without holding mutex_, which it locks itself. The handlers call it first, so even a
  // request that is then held has been counted.
  void Record(const httplib::Request& request) {
    ++requests_;
    std::lock_guard lock(mutex_);
    last_params_ = request.params;
    last_user_agent_ = request.get_header_value("User-Agent");
  }
  // Blocks the calling handler until the destructor sets released_. The wait gives up mutex_ while
  // it sleeps, so other requests and the setters carry on. The caller must not hold mutex_.
  void Hold() {
    ++holding_;
    std::unique_lock lock(mutex_);
    release_.wait(lock, [this] { return released_; });
    --holding_;
  }

  // The special replies are tried in a fixed order: the stalling name, the endless reply, the set
  // body. If none applies, the stations are filtered, sorted and cut to a page.
  void Search(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    const std::string name = request.get_param_value("name");
    std::unique_lock lock(mutex_);
    if (!stalling_name_.empty() && name == stalling_name_) {
      // Hold locks mutex_ itself, so it has to be free here. This is why the lock is a
      // unique_lock.
      lock.unlock();
      Hold();
      return;
    }
    if (endless_reply_bytes_ > 0) return SendEndless(response, endless_reply_bytes_);
    if (!search_reply_.empty()) return response.set_content(search_reply_, search_reply_type_);
    const std::string tag = request.get_param_value("tag");
    const bool hide_broken = request.get_param_value("hidebroken") == "true";
    // Pointers, not copies: the paging test asks a hundred times over ten thousand stations.
    std::vector<const DoubleStation*> found;
    // The pointers stay valid because the lock is held until the page has been copied. Name and
    // tag match as case-sensitive substrings, so the tag "rock" also finds "classic rock".
    for (const DoubleStation& s : stations_) {
      if (name.size() && s.name.find(name) == std::string::npos) continue;
      if (tag.size() && s.tags.find(tag) == std::string::npos) continue;
      if (hide_broken && s.lastcheckok == 0) continue;
      found.push_back(&s);
    }
    if (request.get_param_value("order") == "clickcount") {
      const bool reverse = request.get_param_value("reverse") == "true";
      // A stable sort keeps stations with equal clicks in list order, so the same query gives the
      // same order for each page.
      std::stable_sort(found.begin(), found.end(), [reverse](const DoubleStation* a, const DoubleStation* b) {
        return reverse ? a->clickcount > b->clickcount : a->clickcount < b->clickcount;
      });
    }
    // The leading "0" turns a missing parameter into 0 and leaves a number as it is: "0100" is
    // read as 100. An offset past the end is cut to the list's size and gives an empty page.
    const std::size_t offset =
        std::min<std::size_t>(std::stoul("0" + request.get_param_value("offset")), found.size());
    const std::size_t limit = std::stoul("0" + request.get_param_value("limit"));
    // A limit of 0 or none means up to the end. With 10000 stations, offset 9900 and limit 101,
    // the end is 10000 and 100 stations are sent.
    const std::size_t end = std::min(found.size(), offset + (limit ? limit : found.size()));
    std::vector<DoubleStation> page;
    for (std::size_t i = offset; i < end; ++i) page.push_back(*found[i]);
    response.set_content(ListJson(page), "application/json");
  }

  void SendEndless(httplib::Response& response, std::size_t total) {
    // The provider runs while the reply is being written, after Search has returned and released
    // mutex_, so it touches only the atomic counter.
    response.set_content_provider(
        total, "application/json",
        [this, total](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          // Built once and sent again and again, so a reply of many MiB needs little more than 64
          // KiB here.
          static const std::string piece = [] {
            std::string text = "[";
            while (text.size() < 64 * 1024) text += R"({"stationuuid":"x","name":"y"},)";
            return text;
          }();
          // The smallest of what is asked for, one piece and what is left, so the last write ends
          // exactly at the announced total.
          const std::size_t n = std::min({length, piece.size(), total - offset});
          // A failed write means the client has gone. Returning false ends the transfer, and the
          // piece is not counted.
          if (!sink.write(piece.data(), n)) return false;
          bytes_sent_ += n;
          return true;
        });
  }

  // Answers in the order of the station list, not of the uuids asked for, and leaves unknown uuids
  // out. Stations that failed their check are included, unlike in a search with hidebroken.
  void ByUuid(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    std::vector<std::string> uuids;
    std::istringstream list(request.get_param_value("uuids"));
    for (std::string uuid; std::getline(list, uuid, ',');) uuids.push_back(uuid);
    std::lock_guard lock(mutex_);
    std::vector<DoubleStation> found;
    for (const DoubleStation& s : stations_)
      if (std::find(uuids.begin(), uuids.end(), s.uuid) != uuids.end()) found.push_back(s);
    response.set_content(ListJson(found), "application/json");
  }

  void Click(const httplib::Request& request, httplib::Response& response) {
    Record(request);
    const std::string uuid = request.matches[1];
    std::lock_guard lock(mutex_);
    const bool known = std::any_of(stations_.begin(), stations_.end(),
                                   [&uuid](const DoubleStation& s) { return s.uuid == uuid; });
    // An unknown uuid gets "ok":false and is not counted.
    if (known) ++clicks_[uuid];
    response.set_content(std::string(R"({"ok":)") + (known ? "true" : "false") +
                             R"(,"message":"retrieved station url","stationuuid":)" + JsonString(uuid) + "}",
                         "application/json");
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Atomic, so the test thread can poll the three counters without taking mutex_.
  std::atomic<int> requests_{0};
  std::atomic<int> holding_{0};
  std::atomic<std::size_t> bytes_sent_{0};
  // Guards the members below it. It is mutable so that the const getters can lock it.
  mutable std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
  std::vector<DoubleStation> stations_;
  std::string search_reply_;
  std::string search_reply_type_;
  std::size_t endless_reply_bytes_ = 0;
  std::string stalling_name_;
  std::map<std::string, int> clicks_;
  httplib::Params last_params_;
  std::string last_user_agent_;
};

}  // namespace awc_test
