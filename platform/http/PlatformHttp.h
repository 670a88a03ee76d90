// HTTP client for the service requests: a blocking form POST over libcurl. No Qt here. Only the
// settings the program makes are exposed; everything else stays at libcurl's defaults, including
// its certificate checks for https.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

class HttpClient {
 public:
  void SetUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }
  // Longest wait for the connection, and then for the next byte to move either way (in ms); 0 or
  // less waits without limit.
  void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }
  // Longest time for the whole exchange (in ms), however steadily bytes move; 0 or less waits
  // without limit. The read time-out alone lets a server that trickles bytes hold the caller forever.
  void SetDeadline(int ms) { deadlineMs_ = ms; }
  // Largest reply body taken; a longer one fails the exchange. 0 takes any length.
  void SetMaxReplyBytes(std::size_t bytes) { maxReplyBytes_ = bytes; }
  const std::string& UserAgent() const { return userAgent_; }
  int ReadTimeout() const { return readTimeoutMs_; }
  int Deadline() const { return deadlineMs_; }
  std::size_t MaxReplyBytes() const { return maxReplyBytes_; }

  // Sends body as an HTTP/1.0 POST with the given content type. Redirects are not followed. The
  // reply body when the status is 2xx; std::nullopt on any failure (address, connection, time-out,
  // deadline, a body over the size limit, any other status).
  std::optional<std::string> Post(const std::string& url, const std::string& body,
                                  const std::string& contentType) const;

 private:
  std::string userAgent_;
  int readTimeoutMs_ = 5000;
  int deadlineMs_ = 0;
  std::size_t maxReplyBytes_ = 0;
};

}  // namespace platform
