// A small HTTP/1.0 file server on 127.0.0.1 for the media tests: serves the files of one folder
// (GET and HEAD, whole files, no ranges), 404 for anything else. Runs on its own thread so that
// it answers while the test's main thread waits inside the player. It can go down (its port
// refuses connections and the transfers under way are cut) and come back on the same port, and it
// can send no faster than a rate, as a thin link would.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

class LocalHttpServer {
 public:
  // Listens on a free port at once; throws std::runtime_error when it cannot.
  explicit LocalHttpServer(std::filesystem::path root);
  ~LocalHttpServer();
  LocalHttpServer(const LocalHttpServer&) = delete;
  LocalHttpServer& operator=(const LocalHttpServer&) = delete;

  int port() const { return port_; }
  // "http://127.0.0.1:<port>/<path>"
  std::string Url(const std::string& path) const;

  // Down: the port refuses from the next accept-loop turn (within 50 ms) and transfers under way
  // end. Up: it listens again on the same port.
  void SetDown(bool down);
  // Bytes per second that all transfers together may send; 0 (the default) is no limit.
  void SetRate(long bytes_per_second);

  struct Shared;

 private:
  void AcceptLoop();

  std::filesystem::path root_;
  int listener_ = -1;  // the accept loop's once started
  int port_ = 0;
  std::shared_ptr<Shared> shared_;  // also held by each connection, which may outlive the server
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
