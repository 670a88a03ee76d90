// A small HTTP/1.0 file server on 127.0.0.1 for the media tests: serves the files of one folder
// (GET and HEAD, whole files, no ranges), 404 for anything else. Runs on its own thread so that
// it answers while the test's main thread waits inside the player.
#pragma once

#include <atomic>
#include <filesystem>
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

 private:
  void AcceptLoop();
  static void Serve(const std::filesystem::path& root, int client);

  std::filesystem::path root_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};
