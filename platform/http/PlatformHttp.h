// HTTP client for the service requests: a blocking form POST over libcurl. No Qt here. Only the
// settings the program makes are exposed; everything else stays at libcurl's defaults, including
// its certificate checks for https.
#pragma once

#include <optional>
#include <string>

namespace platform {

class HttpClient {
 public:
  void SetUserAgent(std::string userAgent) { userAgent_ = std::move(userAgent); }
  // Longest wait for the connection, and then for the next byte to move either way (in ms); 0 or
  // less waits without limit.
  void SetReadTimeout(int ms) { readTimeoutMs_ = ms; }
  const std::string& UserAgent() const { return userAgent_; }
  int ReadTimeout() const { return readTimeoutMs_; }

  // Sends body as an HTTP/1.0 POST with the given content type. Redirects are not followed. The
  // reply body when the status is 2xx; std::nullopt on any failure (address, connection, time-out,
  // any other status).
  std::optional<std::string> Post(const std::string& url, const std::string& body,
                                  const std::string& contentType) const;

 private:
  std::string userAgent_;
  int readTimeoutMs_ = 5000;
};

}  // namespace platform
