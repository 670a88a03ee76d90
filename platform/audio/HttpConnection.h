// One HTTP GET of a radio stream on a thread of its own (libcurl's multi interface), with the
// ICY request header, the "ICY 200 OK" status accepted, redirects followed up to a limit, and
// connection and stall time-outs: a stream that sends nothing for the time-out while we are
// ready for data ends with BASS_ERROR_TIMEOUT. Abort and Resume may be called from any thread and take effect
// at once, also while the thread waits in a connect.
//
// The network thread is detached, so that neither Abort nor the owner's letting go ever waits for
// a server. It holds this connection (shared_from_this) until it ends, which Abort brings about;
// after the owner has let go, it touches only this connection, libcurl's handles, and the
// handlers with what they hold, which it drops as it ends.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"

namespace audio {

class HttpConnection : public std::enable_shared_from_this<HttpConnection> {
 public:
  // Network thread. The header lines of the final 2xx response, line ends removed, status line
  // first, and the address it came from after redirects. Returning false ends the transfer.
  using ResponseHandler =
      std::function<bool(const std::vector<std::string>& lines, const std::string& address)>;
  // Network thread. Body bytes; returning false pauses the transfer until Resume.
  using BodyHandler = std::function<bool(const char* data, std::size_t size)>;
  // Network thread, once, last. error: 0 when the server ended the stream, else a BASS_ERROR_ code.
  using EndHandler = std::function<void(int error)>;

  struct Handlers {
    ResponseHandler response;
    BodyHandler body;
    EndHandler end;
  };

  static constexpr long kMaxRedirects = 5;

  HttpConnection(std::string url, long timeout_ms);
  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;
  ~HttpConnection();

  // Before Start: a shorter time-out for the connect alone (the stall time-out stays).
  void SetConnectTimeout(long connect_timeout_ms) { connect_timeout_ms_ = connect_timeout_ms; }
  // Once the response has arrived: how long the connect took, name lookup and TLS included.
  std::chrono::milliseconds ConnectTime() const { return std::chrono::milliseconds(connect_ms_.load()); }

  // Network thread, within the end handler: what ended a failed transfer, in words a listener can
  // act on ("HTTP status 404", "too many redirects", "no answer", "no connection"); empty when
  // the server ended the stream.
  const std::string& FailureCause() const { return failure_cause_; }

  void Start(Handlers handlers);
  void Resume();
  void Abort();

 private:
  void Run();
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);

  std::string url_;
  long timeout_ms_;
  long connect_timeout_ms_;
  Handlers handlers_;
  // The multi handle; set before the thread starts, freed when the object dies, so that Abort and
  // Resume can always wake it.
  void* multi_ = nullptr;
  // The network thread's, bound as Run starts: the easy handle, the response so far, when bytes
  // last arrived, and whether we paused the transfer ourselves.
  awc::ThreadOwner network_thread_;
  void* easy_ = nullptr;
  std::vector<std::string> lines_;
  bool responded_ = false;
  std::string failure_cause_;
  std::chrono::steady_clock::time_point last_data_;
  bool paused_ = false;
  std::atomic<long> connect_ms_{0};
  std::atomic<bool> abort_{false};
  std::atomic<bool> resume_{false};
};

}  // namespace audio
