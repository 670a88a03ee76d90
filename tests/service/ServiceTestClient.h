// Small helpers for talking to the service from tests: form posts and reading init.php replies the
// way the program reads them.
#pragma once

#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>

#include "core/TVArrUnit.h"

namespace awc::service::testing {

struct PostResult {
  int status = 0;  // 0 when no answer came
  std::string body;
};

// Posts body as a form (application/x-www-form-urlencoded) to path on 127.0.0.1:port. Gives up
// after readTimeout without a byte of the answer.
PostResult PostForm(int port, const std::string& path, const std::string& body,
                    std::chrono::seconds readTimeout = std::chrono::seconds(5));

// GET /healthz on 127.0.0.1:port.
PostResult GetHealth(int port);

// A bare TCP connection to 127.0.0.1:port, for sending what no HTTP client would send.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // False once the service has closed or reset the connection.
  bool Send(const std::string& bytes);
  void ShutdownWrite();
  // Waits up to wait for bytes from the service and appends them to Received(); false when
  // nothing came (the service closed the connection, or the wait ran out).
  bool Receive(std::chrono::milliseconds wait);
  // Everything the service sends until it closes the connection, or until deadline has passed.
  std::string ReceiveUntilClosed(std::chrono::milliseconds deadline = std::chrono::seconds(10));
  bool Closed() const { return closed_; }
  // Whether the service reset the connection rather than closing it.
  bool Reset() const { return reset_; }
  const std::string& Received() const { return received_; }

 private:
  int fd_;
  bool closed_ = false;
  bool reset_ = false;
  std::string received_;
};
// Percent-encodes every byte but letters and digits, as the program's client does.
std::string FormEncode(const std::string& value);
// The map of a framed reply (frame stripped, inflated, descrambled, read), or nullptr.
std::unique_ptr<TVArr> ReadInitReply(const std::string& body);

}  // namespace awc::service::testing
