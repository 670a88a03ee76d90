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

// The bounds of one kind of download, each as HttpClient's setter of the same name says.
struct DownloadBounds {
  int read_timeout_ms;
  int deadline_ms;
  std::size_t max_reply_bytes;
  int max_redirects;
};

class HttpClient {
 public:
  void SetUserAgent(std::string user_agent) { user_agent_ = std::move(user_agent); }
  // Longest wait for the connection, and then for the next byte to move either way (in ms); 0 or
  // less waits without limit.
  void SetReadTimeout(int ms) { read_timeout_ms_ = ms; }
  // Longest time for the whole exchange (in ms), however steadily bytes move; 0 or less waits
  // without limit. The read time-out alone lets a server that trickles bytes hold the caller forever.
  void SetDeadline(int ms) { deadline_ms_ = ms; }
  // Largest reply body taken (for GetStreamed, handed over); a longer one fails the exchange. 0
  // takes any length.
  void SetMaxReplyBytes(std::size_t bytes) { max_reply_bytes_ = bytes; }
  // Redirects a Get follows, at most (http and https only); 0, the default, follows none.
  void SetMaxRedirects(int redirects) { max_redirects_ = redirects; }
  // The four bounds above at once, as one kind of download has them.
  void SetBounds(const DownloadBounds& bounds) {
    SetReadTimeout(bounds.read_timeout_ms);
    SetDeadline(bounds.deadline_ms);
    SetMaxReplyBytes(bounds.max_reply_bytes);
    SetMaxRedirects(bounds.max_redirects);
  }
  // Asked while an exchange runs, whenever bytes move and at least about once a second, on the
  // thread that called Get or Post; true abandons the exchange, which then fails. Lets another
  // thread end a wait that is no longer wanted without waiting for the deadline.
  void SetCancelCheck(std::function<bool()> cancelled) { cancelled_ = std::move(cancelled); }
  // A Unix socket to connect to instead of the address's host and port, which still name the
  // request (its Host header); empty, the default, connects to the host.
  void SetUnixSocket(std::string path) { unix_socket_ = std::move(path); }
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
  // Fetches url like Get, but hands the body to take piece by piece as it arrives instead of
  // keeping it, so that a reply of any length passes through in little memory. Only the body of a
  // 2xx reply is handed over. take runs on the calling thread; false from it abandons the
  // exchange. True when the whole body has arrived; on false, the pieces already handed over were
  // all there was.
  bool GetStreamed(const std::string& url, const std::function<bool(std::string_view piece)>& take) const;

 private:
  using Take = std::function<bool(std::string_view piece)>;
  // What Post and the Gets share: the bounds, the user agent and the reply body, handed to take;
  // prepare sets the rest. True when the exchange completed with a 2xx status.
  template <class Prepare>
  bool Exchange(const std::string& url, const Take& take, Prepare prepare) const;

  std::string user_agent_;
  std::string unix_socket_;
  int read_timeout_ms_ = 5000;
  int deadline_ms_ = 0;
  std::size_t max_reply_bytes_ = 0;
  int max_redirects_ = 0;
  std::function<bool()> cancelled_;
};

}  // namespace platform
