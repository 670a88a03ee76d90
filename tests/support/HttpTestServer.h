// The local HTTP servers of the tests, started without a guess at how long starting takes.
#pragma once

#include <httplib.h>

#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/WaitUntil.h"

namespace awc_test {

// Runs server, already bound to its port, on a thread of its own and returns that thread once the
// server accepts connections. The caller stops the server and joins the thread.
inline std::thread ListenInBackground(httplib::Server& server) {
  std::thread thread([&server] { server.listen_after_bind(); });
  if (!WaitUntil([&server] { return server.is_running(); })) {
    thread.join();  // the server is marked running as soon as it listens, so listening failed
    throw std::runtime_error("the test server did not start listening");
  }
  return thread;
}

// A server on a free port of 127.0.0.1, listening on a thread of its own from Start() until it is
// destroyed. Its routes are set on server() before Start().
class LocalHttpServer {
 public:
  LocalHttpServer() = default;
  ~LocalHttpServer() {
    if (!thread_.joinable()) return;
    server_.stop();
    thread_.join();
  }
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  httplib::Server& server() { return server_; }
  void Start() {
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = ListenInBackground(server_);
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
};

}  // namespace awc_test
