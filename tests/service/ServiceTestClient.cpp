/*
 * Drives the service over loopback in two ways: whole HTTP exchanges through httplib, and a raw
 * socket whose state is kept between calls. The raw connection gathers what arrives in one buffer,
 * and two flags record how the stream ended. A further pair of helpers encodes form values on the
 * way out and decodes framed replies on the way back.
 */
#include "tests/service/ServiceTestClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "awc_build_config.h"
#include "data/TVPackUnit.h"
#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"

namespace awc::service::testing {

PostResult PostForm(int port, const std::string& path, const std::string& body,
                    std::chrono::seconds readTimeout) {
  httplib::Client client("127.0.0.1", port);
  client.set_read_timeout(readTimeout);
  auto result = client.Post(path, body, "application/x-www-form-urlencoded");
  // A failed exchange gives no result object, so the default PostResult with status 0 stands for
  // it.
  if (!result) return {};
  return {result->status, result->body};
}

PostResult GetHealth(int port) {
  httplib::Client client("127.0.0.1", port);
  auto result = client.Get("/healthz");
  if (!result) return {};
  return {result->status, result->body};
}

RawConnection::RawConnection(int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  closed_ = connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0;
}

RawConnection::~RawConnection() { close(fd_); }

bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  // send may take only part of the bytes, so the loop goes on from what was accepted.
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer return an error instead of killing the test
    // process with SIGPIPE.
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      reset_ = reset_ || errno == ECONNRESET;
      return false;
    }
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void RawConnection::ShutdownWrite() { shutdown(fd_, SHUT_WR); }

bool RawConnection::Receive(std::chrono::milliseconds wait) {
  if (closed_) return false;
  pollfd ready{fd_, POLLIN, 0};
  if (poll(&ready, 1, static_cast<int>(wait.count())) <= 0) return false;
  char piece[16384];
  const ssize_t n = recv(fd_, piece, sizeof piece, 0);
  // Zero means an orderly close by the peer; only a negative result leaves a meaningful errno.
  if (n <= 0) {
    closed_ = true;
    reset_ = reset_ || (n < 0 && errno == ECONNRESET);
    return false;
  }
  received_.append(piece, static_cast<std::size_t>(n));
  return true;
}

std::string RawConnection::ReceiveUntilClosed(std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!closed_ && std::chrono::steady_clock::now() < end) {
    // Each pass waits only for the time still left, so slow trickles cannot stretch the deadline.
    Receive(std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()));
  }
  return received_;
}

std::string FormEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The unsigned type keeps c >> 4 within 0 to 15: byte 0xE9 becomes %E9, and a space becomes %20.
  for (unsigned char c : value) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

std::unique_ptr<TVArr> ReadInitReply(const std::string& body) {
  TVTransfer transfer;
  transfer.Buffer = body;
  if (!transfer.UnwrapFrame(kFrameName, kFrameName)) return nullptr;
  transfer.Inflate();
  std::string text;
  transfer.Descramble(awc::build::kKeyPhrase, text);
  return TVSerialize().Unserialize(text);
}

}  // namespace awc::service::testing
