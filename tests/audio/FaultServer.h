// A small HTTP radio server on 127.0.0.1 that misbehaves on request, for what a real Icecast
// will not do. Paths:
//   /tone /icy                      the tone fixture, looped, with ICY metadata (/icy answers
//                                   "ICY 200 OK")
//   /meta/TEXT                      the same with the percent-encoded TEXT as its metadata
//   /metaint0 /metaint-absurd       the tone with an icy-metaint of 0 or one past any limit
//   /untyped                        the tone without a Content-Type
//   /capitals                       the tone with "ICY-NAME:" and "Icy-Br:" header lines
//   /titles                         the tone with a new title every metadata interval
//   /hop/N                          N redirects, then /tone
//   /loop                           a redirect to itself
//   /404 /garbage /silent           not found; text instead of audio; a connection never answered
//   /stall                          12 KiB of the tone, then nothing, connection open
//   /longmeta                       one metadata interval, then a block longer than the data left
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class FaultServer {
 public:
  inline static const std::string kTitle = "StreamTitle='First Song';";
  inline static const std::string kName = " Fault Tone";  // with the blank that must stay
  static constexpr int kMetaInterval = 8192;

  FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;
  // Closes every connection and waits for its threads.
  ~FaultServer();

  std::string Url(const std::string& path) const;
  // A port on which nothing listens.
  static int UnusedPort();

 private:
  void Accept();
  void Serve(int client);

  std::string tone_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::thread acceptor_;
  // Guards workers_, added to by the accepting thread and joined by the destructor.
  std::mutex mutex_;
  std::vector<std::thread> workers_;
};
