/*
 * Serves the files of one folder over the loopback address and can imitate a dead or a slow
 * server. The constructor binds a port and starts the accept loop, which gives each accepted
 * connection a detached thread that reads one request, answers it and closes. The down flag and
 * the pacing state sit in one shared block, so a change made by the test's thread also reaches
 * transfers under way. Once the accept loop runs, it alone opens and closes the listener, until
 * the destructor has joined it.
 */
#include "tests/mediaplayer/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <vector>

using Clock = std::chrono::steady_clock;

// The mutex guards rate and next_send, which are read and changed together; down is atomic because
// the accept loop and the senders read it without the lock.
struct LocalHttpServer::Shared {
  std::atomic<bool> down{false};
  std::mutex mutex;
  long rate = 0;                // bytes per second; 0 is no limit
  Clock::time_point next_send;  // when the link is free again
};

namespace {

// The down flag is checked once per piece, so this size bounds what a transfer still sends after
// an outage begins.
constexpr std::size_t kPaceChunk = 4096;

// Waits until the paced link may carry bytes more; false once the server went down meanwhile.
bool Pace(LocalHttpServer::Shared& shared, std::size_t bytes) {
  Clock::time_point at;
  {
    const std::lock_guard lock(shared.mutex);
    if (shared.rate <= 0) return !shared.down;
    const Clock::time_point now = Clock::now();
    // Books a slot under the lock, so that concurrent transfers queue behind one another and share
    // the rate. At 8192 bytes per second a piece of 4096 moves next_send on by 500000
    // microseconds. The max keeps idle time from being saved up and spent as a burst.
    at = std::max(now, shared.next_send);
    shared.next_send = at + std::chrono::microseconds(static_cast<long long>(bytes) * 1000000 / shared.rate);
  }
  std::this_thread::sleep_until(at);
  return !shared.down;
}

bool SendAll(LocalHttpServer::Shared& shared, int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const std::size_t piece = std::min(kPaceChunk, bytes.size() - sent);
    if (!Pace(shared, piece)) return false;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a SIGPIPE,
    // which would end the test program. send may take fewer bytes than offered, so the loop goes
    // on from the count it returns.
    const ssize_t n = send(socket, bytes.data() + sent, piece, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

std::string ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".m3u8") return "application/vnd.apple.mpegurl";
  if (ext == ".ts") return "video/mp2t";
  if (ext == ".mp4") return "video/mp4";
  return "application/octet-stream";
}

// A listening socket on 127.0.0.1:port (0: a free one); -1 when it cannot be had.
int Listen(int port) {
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  if (listener < 0) return -1;
  const int reuse = 1;
  // Lets the port be bound again while connections from before an outage linger in TIME_WAIT;
  // coming back on the same port depends on it.
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 16) != 0) {
    close(listener);
    return -1;
  }
  return listener;
}

// Runs on a thread of its own per connection.
void Serve(const std::filesystem::path& root, LocalHttpServer::Shared& shared, int client) {
  std::string request;
  char buffer[2048];
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  const std::string relative = target.substr(0, target.find('?'));
  // relative_path strips the leading slash; without that, joining an absolute path would replace
  // the root instead of extending it.
  const std::filesystem::path file = root / std::filesystem::path(relative).relative_path();
  std::ifstream in(file, std::ios::binary);
  if (relative.find("..") != std::string::npos || !std::filesystem::is_regular_file(file) || !in) {
    SendAll(shared, client,
            "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNot Found");
    return;
  }
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!SendAll(shared, client,
               "HTTP/1.0 200 OK\r\nContent-Type: " + ContentType(file) +
                   "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n"))
    return;
  if (method != "HEAD") SendAll(shared, client, body);
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::filesystem::path root)
    : root_(std::move(root)), shared_(std::make_shared<Shared>()) {
  listener_ = Listen(0);
  sockaddr_in address{};
  socklen_t length = sizeof(address);
  if (listener_ < 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // A constructor that throws gets no destructor call, so the socket is closed here.
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  thread_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  // The loop sees this after one poll or sleep at most, about 50 ms. The join has to come before
  // the close, since the loop may still be using listener_.
  stopping_ = true;
  thread_.join();
  if (listener_ >= 0) close(listener_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void LocalHttpServer::SetDown(bool down) { shared_->down = down; }

void LocalHttpServer::SetRate(long bytes_per_second) {
  const std::lock_guard lock(shared_->mutex);
  shared_->rate = bytes_per_second;
  shared_->next_send = Clock::now();
}

void LocalHttpServer::AcceptLoop() {
  while (!stopping_) {
    // True when the wanted state and the listener disagree: down with an open socket closes it, up
    // without one binds the old port again.
    if (shared_->down != (listener_ < 0)) {
      if (listener_ >= 0) {
        close(listener_);
        listener_ = -1;
      } else {
        listener_ = Listen(port_);  // the port was ours a moment ago; should another take it, retry
      }
    }
    if (listener_ < 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    timeval send_timeout{2, 0};  // a client that stopped reading does not hold its thread long
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof(send_timeout));
    // Each connection owns a copy of the root and a share of the state, so it may outlive the server.
    std::thread([root = root_, shared = shared_, client] {
      Serve(root, *shared, client);
      close(client);
    }).detach();
  }
}
