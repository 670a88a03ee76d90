/*
 * Makes one HTTP exchange over a Unix or TCP socket and judges the raw bytes that come back.
 * Connect returns a connected descriptor, which OwnServiceAnswers then owns and closes, or -1. A
 * failed send or a read that stops early only leaves a shorter answer, and IsOwnHealthAnswer turns
 * that down when its head is incomplete.
 */
#include "service/HealthProbe.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace awc::service {
namespace {

// Checked before each read, so the text held can reach 16383 + 4096 = 20479 bytes.
constexpr std::size_t kLargestAnswer = 16 * 1024;

std::string Lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

int Connect(const std::string& socket_path, const std::string& host, int port) {
  if (!socket_path.empty()) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below includes the terminating NUL, so a path that exactly fills sun_path is
    // refused too.
    if (socket_path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, socket_path.c_str(), socket_path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return -1;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  const int fd = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd >= 0 && connect(fd, found->ai_addr, found->ai_addrlen) == 0) return fd;
  if (fd >= 0) close(fd);
  return -1;
}

}  // namespace

bool IsOwnHealthAnswer(const std::string& answer) {
  const std::size_t head_end = answer.find("\r\n\r\n");
  if (head_end == std::string::npos) return false;
  // Keeps the CRLF of the last header line, so that the search below also finds a Server header in
  // that place; the body is cut off and cannot match.
  const std::string head = Lowered(answer.substr(0, head_end + 2));
  const bool ok = head.starts_with("http/1.0 200 ") || head.starts_with("http/1.1 200 ");
  return ok && head.find("\r\nserver: " + Lowered(kServerName) + "\r\n") != std::string::npos;
}

bool OwnServiceAnswers(const std::string& socket_path, const std::string& host, int port,
                       std::chrono::milliseconds timeout) {
  const int fd = Connect(socket_path, host, port);
  if (fd < 0) return false;
  timeval limit{};
  limit.tv_sec = static_cast<time_t>(timeout.count() / 1000);
  // 1500 ms becomes 1 s and 500 * 1000 = 500000 microseconds.
  limit.tv_usec = static_cast<suseconds_t>(timeout.count() % 1000 * 1000);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  const std::string request = "GET /healthz HTTP/1.0\r\nHost: localhost\r\n\r\n";
  std::string answer;
  // MSG_NOSIGNAL turns a peer that has closed into an error return; a SIGPIPE would by default end
  // the process.
  if (send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char piece[4096];
    ssize_t got = 0;
    while (answer.size() < kLargestAnswer && (got = recv(fd, piece, sizeof piece, 0)) > 0) {
      answer.append(piece, static_cast<std::size_t>(got));
    }
  }
  close(fd);
  return IsOwnHealthAnswer(answer);
}

}  // namespace awc::service
