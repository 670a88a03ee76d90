// A small HTTP radio server on 127.0.0.1 that misbehaves on request, for what a real Icecast
// will not do. Paths:
//   /tone /icy                      the tone fixture, looped, with ICY metadata (/icy answers
//                                   "ICY 200 OK")
//   /live                           the tone as a live server sends it: a burst, then in real
//                                   time; titled "Live N" for the Nth /live stream served, as
//                                   real servers only when the request asks (Icy-MetaData: 1)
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
//   /list.pls                       a PLS naming /404, then (relative, numbered first but listed
//                                   second) /tone
//   /list.m3u                       an M3U served as text/plain, naming /list.pls
//   /self.m3u /empty.pls            a playlist naming itself; one naming nothing
//   files added with AddFile        as given
//   PREFIX/NAME                     the file NAME of a folder added with AddFolder, read afresh
//                                   at each request (HLS playlists and segments), sent at the
//                                   rate set by LimitRate
// A query after the path is ignored.
// Faults of a running station, for every stream being served at the moment of the call: cut,
// stalled; and new connections refused (accepted and closed at once) for a while or for good.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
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

  void CutStreams();
  // The streams stop sending and keep their connections open.
  void StallStreams();
  // Connections accepted from now on until the time has passed (or, with no time, until
  // AcceptAgain) are closed without an answer.
  void Refuse(std::chrono::milliseconds time = std::chrono::hours(24));
  void AcceptAgain();
  // Connections accepted so far, refused ones included.
  int Connections() const;
  // Serves body under path with the Content-Type given; call before any client asks for it.
  void AddFile(const std::string& path, const std::string& content_type, const std::string& body);
  void AddFolder(const std::string& prefix, const std::string& folder);
  // The files of added folders are sent at bytes_per_second from now on, as over a thin link;
  // 0 lifts the limit.
  void LimitRate(long bytes_per_second);
  // Requests so far for paths that start with prefix and end with suffix.
  int Requests(const std::string& prefix, const std::string& suffix) const;

 private:
  struct File {
    std::string content_type;
    std::string body;
    bool paced = false;  // sent at folder_rate_
  };

  void Accept();
  void Serve(int client);
  bool Refusing() const;
  // What AddFile or AddFolder gives for path.
  std::optional<File> AddedFile(const std::string& path);

  // A fault applies to the streams that started before it: each compares the epoch it began
  // in with the epoch of the latest fault of each kind.
  struct Faults {
    std::atomic<int> epoch{0};
    std::atomic<int> cut{-1};
    std::atomic<int> stalled{-1};
  };

  std::string tone_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  Faults faults_;
  std::atomic<int> connections_{0};
  std::atomic<int> live_streams_{0};
  std::atomic<long> folder_rate_{0};
  // Guards refuse_until_, set by the test and read by the accepting thread.
  mutable std::mutex refuse_mutex_;
  std::chrono::steady_clock::time_point refuse_until_;
  std::thread acceptor_;
  // Guards workers_, added to by the accepting thread and joined by the destructor.
  std::mutex mutex_;
  std::vector<std::thread> workers_;
  // Guards files_ and folders_, added to by the test and read by the serving threads, and
  // requested_, added to by the serving threads and read by the test.
  mutable std::mutex files_mutex_;
  std::vector<std::pair<std::string, File>> files_;
  std::vector<std::pair<std::string, std::string>> folders_;
  std::vector<std::string> requested_;
};
