/*
 * Serves the files of one folder over loopback HTTP. The constructor binds the socket and then
 * starts the accept loop on its own thread; the loop hands each connection to a detached thread,
 * which reads one request, answers it and closes the socket. The destructor raises stopping_,
 * which the loop looks at between polls, and joins the loop before closing the listening socket.
 */
#include "tests/mediaplayer/LocalHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace {

// send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection closed by
// the player into an error instead of a SIGPIPE that would end the process. On an error or a send
// timeout the rest is dropped.
void SendAll(int socket, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<std::size_t>(n);
  }
}

std::string ContentType(const std::filesystem::path& file) {
  const std::string ext = file.extension().string();
  if (ext == ".m3u8") return "application/vnd.apple.mpegurl";
  if (ext == ".ts") return "video/mp2t";
  if (ext == ".mp4") return "video/mp4";
  return "application/octet-stream";
}

}  // namespace

LocalHttpServer::LocalHttpServer(std::filesystem::path root) : root_(std::move(root)) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free port; getsockname below writes the chosen one back into
  // address.
  address.sin_port = 0;
  socklen_t length = sizeof(address);
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener_, 16) != 0 ||
      getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    // The destructor does not run when the constructor throws, so the socket is closed here.
    if (listener_ >= 0) close(listener_);
    throw std::runtime_error("LocalHttpServer: cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // Started last, because the loop uses listener_ as soon as it runs.
  thread_ = std::thread([this] { AcceptLoop(); });
}

LocalHttpServer::~LocalHttpServer() {
  stopping_ = true;
  // The loop notices the flag after at most one 50 ms poll. Closing the listener before the join
  // could leave the loop polling a closed descriptor.
  thread_.join();
  close(listener_);
}

std::string LocalHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + "/" + path;
}

void LocalHttpServer::AcceptLoop() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    // The timeout is what lets the loop see stopping_ while no client connects.
    if (poll(&waiting, 1, 50) <= 0) continue;
    const int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    timeval send_timeout{2, 0};  // a client that stopped reading does not hold its thread long
    setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &send_timeout, sizeof(send_timeout));
    // Each connection owns a copy of the root, so it may outlive the server.
    std::thread([root = root_, client] {
      Serve(root, client);
      close(client);
    }).detach();
  }
}

// Runs on a thread of its own per connection.
void LocalHttpServer::Serve(const std::filesystem::path& root, int client) {
  std::string request;
  char buffer[2048];
  // Reads until the blank line that ends the head, or until 16384 bytes have come in; only the
  // request line is used afterwards.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < 16384) {
    const ssize_t n = recv(client, buffer, sizeof(buffer), 0);
    if (n <= 0) return;
    request.append(buffer, static_cast<std::size_t>(n));
  }
  std::istringstream line(request.substr(0, request.find("\r\n")));
  std::string method, target;
  line >> method >> target;
  // Cuts the query off: "/a.mp4?x=1" becomes "/a.mp4". Without a question mark the whole target is
  // kept.
  const std::string relative = target.substr(0, target.find('?'));
  // relative_path drops the leading slash. Joining root with an absolute path would discard root
  // altogether.
  const std::filesystem::path file = root / std::filesystem::path(relative).relative_path();
  std::ifstream in(file, std::ios::binary);
  // Two dots anywhere in the path give a 404, even inside a file name, and so does a folder.
  if (relative.find("..") != std::string::npos || !std::filesystem::is_regular_file(file) || !in) {
    SendAll(client,
            "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\nContent-Length: 9\r\n\r\nNot Found");
    return;
  }
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SendAll(client, "HTTP/1.0 200 OK\r\nContent-Type: " + ContentType(file) +
                      "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n");
  // HEAD gets the same head as GET, with the full Content-Length, but no body.
  if (method != "HEAD") SendAll(client, body);
}
