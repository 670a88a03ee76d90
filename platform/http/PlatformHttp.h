// HTTP client for the service requests and other small fetches: a blocking form POST or GET over
// libcurl. No Qt here. Only the
// settings the program makes are exposed; everything else stays at libcurl's defaults, including
// its certificate checks for https.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class HttpClient {
 public:
  // Takes the next piece of a reply body, on the thread that called GetStream; false abandons the
  // exchange, which then fails.
  using BodySink = std::function<bool(std::string_view piece)>;

  void SetUserAgent(std::string user_agent) { user_agent_ = std::move(user_agent); }
  // Longest wait for the connection, and then for the next byte to move either way (in ms); 0 or
  // less waits without limit.
  void SetReadTimeout(int ms) { read_timeout_ms_ = ms; }
  // Longest time for the whole exchange (in ms), however steadily bytes move; 0 or less waits
  // without limit. The read time-out alone lets a server that trickles bytes hold the caller forever.
  void SetDeadline(int ms) { deadline_ms_ = ms; }
  // Largest reply body taken; a longer one fails the exchange. 0 takes any length.
  void SetMaxReplyBytes(std::size_t bytes) { max_reply_bytes_ = bytes; }
  // Redirects a Get follows, at most (http and https only); 0, the default, follows none.
  void SetMaxRedirects(int redirects) { max_redirects_ = redirects; }
  // Asked while an exchange runs, whenever bytes move and at least about once a second, on the
  // thread that called Get or Post; true abandons the exchange, which then fails. Lets another
  // thread end a wait that is no longer wanted without waiting for the deadline.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  const std::string& UserAgent() const { return user_agent_; }
  int ReadTimeout() const { return read_timeout_ms_; }
  int Deadline() const { return deadline_ms_; }
  std::size_t MaxReplyBytes() const { return max_reply_bytes_; }

  // Sends body as an HTTP/1.0 POST with the given content type. Redirects are not followed. The
  // reply body when the status is 2xx; std::nullopt on any failure (address, connection, time-out,
  // deadline, a body over the size limit, any other status).
  std::optional<std::string> Post(const std::string& url, const std::string& body,
                                  const std::string& content_type) const;
  // Fetches url with an HTTP/1.1 GET, following up to the set number of redirects; the same
  // bounds and failures as Post.
  std::optional<std::string> Get(const std::string& url) const;
  // Like Get, but hands the body to take piece by piece as it arrives instead of keeping it, for
  // replies too large to hold whole. take sees only the body of a 2xx reply, and the size limit
  // counts every piece. True when the whole body arrived and take kept every piece; take may have
  // seen part of a body that then failed.
  bool GetStream(const std::string& url, const BodySink& take) const;

 private:
  // What the exchanges share: the bounds, the user agent and the reply, which goes to take when it
  // is given (the returned text then stays empty); prepare sets the rest.
  template <class Prepare>
  std::optional<std::string> Exchange(const std::string& url, const BodySink* take, Prepare prepare) const;

  std::string user_agent_;
  int read_timeout_ms_ = 5000;
  int deadline_ms_ = 0;
  std::size_t max_reply_bytes_ = 0;
  int max_redirects_ = 0;
  std::function<bool()> cancelled_;
};

}  // namespace platform
