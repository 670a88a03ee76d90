/*
 * Runs an HTTP server on loopback whose answers depend on the requested path. One thread accepts
 * connections and gives each admitted client a worker thread, which reads the request, picks an
 * answer by path and closes the socket. The worker loops poll with a 100 ms limit and then look at
 * the shared atomic flags again, so a fault or the server's end takes effect without waiting for
 * the client. Faults work by epoch number: a stream remembers the epoch at its start, and a fault
 * hits the streams whose number is not above its own.
 */
#include "tests/audio/FaultServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>

namespace {

// Port 0 in the zeroed address lets the kernel choose a free port, which getsockname then reads
// back. The socket is bound but not yet listening, and the caller owns the descriptor.
int BindLoopback(int& port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    throw std::runtime_error("bind failed");
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  return fd;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // An empty tone must not get through: SendAll returns true at once for empty data without
  // looking at its flags, so the streaming loops would spin for ever.
  if (bytes.str().empty()) throw std::runtime_error("missing fixture " + path);
  return bytes.str();
}

// At 16000 bytes per second the burst of 65536 bytes is about 4.1 seconds of sound, and one piece
// is 62.5 ms.
constexpr std::size_t kLiveBurst = 64 * 1024;
constexpr double kLiveRate = 16000;  // bytes per second: 128 kbit/s
constexpr std::size_t kLivePiece = 1000;

// What a stream's sending asks each time round: end now, or hold back for now.
struct SendControl {
  // Only the server's end, for answers that no fault applies to.
  SendControl(const std::atomic<bool>& stopping_flag) : stopping(stopping_flag) {}  // NOLINT: implicit on purpose
  SendControl(const std::atomic<bool>& stopping_flag, std::function<bool()> cut_now,
              std::function<bool()> stalled_now)
      : stopping(stopping_flag), cut(std::move(cut_now)), stalled(std::move(stalled_now)) {}
  // Held by reference, so the flag must outlive the control. The server's own flag does, because
  // the destructor joins the workers before the members go.
  const std::atomic<bool>& stopping;
  std::function<bool()> cut = [] { return false; };
  std::function<bool()> stalled = [] { return false; };
};

// Sends all of data unless the client has gone, the server stops or the stream is cut; a
// stalled stream sends nothing and waits for the client to close.
bool SendAll(int fd, const std::string& data, const SendControl& control) {
  std::size_t sent = 0;
  char scratch[256];
  while (sent < data.size()) {
    // Tested before the stall, so that a stalled stream can still be cut or ended.
    if (control.stopping || control.cut()) return false;
    if (control.stalled()) {
      pollfd reading{fd, POLLIN, 0};
      // Reading is how a stalled stream notices that the client has closed: recv then gives 0.
      // Bytes the client does send are thrown away.
      if (poll(&reading, 1, 100) > 0 && recv(fd, scratch, sizeof scratch, 0) <= 0) return false;
      continue;
    }
    pollfd waiting{fd, POLLOUT, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would end the whole test process. The call may take only part of the data, so sent advances
    // by what it reports.
    ssize_t n = send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

// Waits until the client closes or the server stops, answering nothing.
void Hold(int fd, const std::atomic<bool>& stopping) {
  char scratch[256];
  while (!stopping) {
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, 100) > 0 && recv(fd, scratch, sizeof scratch, 0) <= 0) return;
  }
}

// The audio bytes of an endless stream with a metadata block after every interval bytes. The
// title goes out once, later blocks are empty (as a server sends them until the title changes);
// with a new title each block, every block holds "Song N".
class IcyWriter {
 public:
  IcyWriter(int interval, std::string meta, bool new_title_each_block = false)
      : interval_(interval), meta_(std::move(meta)), new_title_each_block_(new_title_each_block) {}
  // The count carries over from call to call, so blocks stay exactly interval_ audio bytes apart
  // however the audio is cut into pieces and wherever the tone starts again.
  std::string Wrap(const std::string& audio) {
    if (interval_ <= 0) return audio;
    std::string out;
    for (char byte : audio) {
      out += byte;
      if (++count_ == interval_) {
        count_ = 0;
        out += Block();
      }
    }
    return out;
  }

 private:
  std::string Block() {
    // A single zero byte is a block of length 0.
    if (sent_ && !new_title_each_block_) return std::string(1, '\0');
    sent_ = true;
    std::string text =
        new_title_each_block_ ? "StreamTitle='Song " + std::to_string(++titles_) + "';" : meta_;
    // The length byte counts units of 16, so the text is padded with zeros to a multiple of 16:
    // the 25 characters of kTitle grow to 32 and the byte is 2. One byte allows at most 255 * 16 =
    // 4080 characters.
    text.resize((text.size() + 15) / 16 * 16, '\0');
    return static_cast<char>(text.size() / 16) + text;
  }
  int interval_;
  int count_ = 0;
  bool sent_ = false;
  std::string meta_;
  bool new_title_each_block_;
  int titles_ = 0;
};

std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A percent sign with fewer than two characters after it is copied as it is; otherwise the two
    // must be hex digits, as "%41" gives "A".
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

FaultServer::FaultServer() : tone_(ReadFile(AWC_FIXTURES_DIR "/audio/tone440.mp3")) {
  listener_ = BindLoopback(port_);
  listen(listener_, 16);
  // Started last, when the tone is loaded, the socket listens and the members the thread uses
  // exist.
  acceptor_ = std::thread([this] { Accept(); });
}

// The order matters: the flag goes up first so that the loops end, then the accepting thread is
// joined so that no worker can be added while the workers are joined. The listener is closed only
// once no thread uses it.
FaultServer::~FaultServer() {
  stopping_ = true;
  shutdown(listener_, SHUT_RDWR);
  acceptor_.join();
  close(listener_);
  std::lock_guard lock(mutex_);
  for (std::thread& worker : workers_) worker.join();
}

std::string FaultServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

int FaultServer::UnusedPort() {
  int port = 0;
  // Closing the socket gives the port up again, so only its number is left.
  close(BindLoopback(port));
  return port;
}

// With epoch 0, a call sets cut to 0 and epoch to 1: a running stream that began in epoch 0 sees 0
// >= 0 and ends, while one that starts later holds 1 and plays on.
void FaultServer::CutStreams() { faults_.cut = faults_.epoch++; }

void FaultServer::StallStreams() { faults_.stalled = faults_.epoch++; }

void FaultServer::Refuse(std::chrono::milliseconds time) {
  std::lock_guard lock(refuse_mutex_);
  refuse_until_ = std::chrono::steady_clock::now() + time;
}

void FaultServer::AcceptAgain() {
  std::lock_guard lock(refuse_mutex_);
  // The zero time point lies in the past, so Refusing is false at once.
  refuse_until_ = {};
}

bool FaultServer::Refusing() const {
  std::lock_guard lock(refuse_mutex_);
  return std::chrono::steady_clock::now() < refuse_until_;
}

int FaultServer::Connections() const { return connections_; }

void FaultServer::AddFolder(const std::string& prefix, const std::string& folder) {
  std::lock_guard lock(files_mutex_);
  folders_.emplace_back(prefix, folder);
}

void FaultServer::AddFile(const std::string& path, const std::string& content_type, const std::string& body) {
  std::lock_guard lock(files_mutex_);
  files_.emplace_back(path, File{content_type, body});
}

void FaultServer::Accept() {
  while (!stopping_) {
    pollfd waiting{listener_, POLLIN, 0};
    if (poll(&waiting, 1, 100) <= 0) continue;
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Counted before the refusal is decided, so that tests can see attempts that got no answer.
    ++connections_;
    if (Refusing()) {
      close(client);
      continue;
    }
    std::lock_guard lock(mutex_);
    workers_.emplace_back([this, client] {
      Serve(client);
      close(client);
    });
  }
}

void FaultServer::Serve(int client) {
  std::string request;
  char chunk[1024];
  // A request may arrive in several reads, so they are gathered until the blank line that ends the
  // headers.
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting{client, POLLIN, 0};
    if (stopping_) return;
    if (poll(&waiting, 1, 100) <= 0) continue;
    ssize_t n = recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  // Skips the four characters of "GET " and stops at the next blank: in "GET /tone HTTP/1.0" the
  // blank is at 9, and 9 - 4 = 5 characters give "/tone".
  std::string path = request.substr(4, request.find(' ', 4) - 4);
  const std::string headers = "Content-Type: audio/mpeg\r\nicy-name:" + kName + "\r\nicy-br:128\r\n";

  // Read once, when the request is complete; reading it again later would let the stream escape
  // earlier faults.
  const int epoch = faults_.epoch;
  const SendControl faulty(
      stopping_, [this, epoch] { return faults_.cut >= epoch; }, [this, epoch] { return faults_.stalled >= epoch; });
  // The announced interval is passed as text apart from the one used, so a header can state a
  // value that the stream does not follow.
  auto stream_tone = [&](const std::string& status, const std::string& metaint_text, int interval,
                         const std::string& meta, const std::string& head, bool new_titles = false) {
    if (!SendAll(client, status + "\r\n" + head + "icy-metaint:" + metaint_text + "\r\n\r\n", faulty))
      return;
    IcyWriter writer(interval, meta, new_titles);
    while (SendAll(client, writer.Wrap(tone_), faulty)) {
    }
  };
  const std::string interval = std::to_string(kMetaInterval);

  // As a live server sends: a burst, then the tone's own bit rate, so that little waits in the
  // sockets and a fault reaches the listener at once.
  auto stream_live = [&] {
    if (!SendAll(client, "HTTP/1.0 200 OK\r\n" + headers + "icy-metaint:" + interval + "\r\n\r\n", faulty)) return;
    IcyWriter writer(kMetaInterval, "StreamTitle='Live " + std::to_string(++live_streams_) + "';");
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    while (true) {
      for (std::size_t at = 0; at < tone_.size(); at += kLivePiece) {
        // Only audio bytes count towards the pace. After 81536 bytes, 16000 past the burst, the
        // next piece is due one second after the start.
        auto due = start + std::chrono::microseconds(
                               static_cast<long long>(sent > kLiveBurst ? (sent - kLiveBurst) * 1e6 / kLiveRate : 0));
        while (std::chrono::steady_clock::now() < due) {
          // Checked here too, since SendAll sees the flags only when a piece is due.
          if (stopping_ || faults_.cut >= epoch) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string piece = tone_.substr(at, kLivePiece);
        if (!SendAll(client, writer.Wrap(piece), faulty)) return;
        sent += piece.size();
      }
    }
  };

  auto send_file = [&](const std::string& content_type, const std::string& body) {
    SendAll(client,
            "HTTP/1.0 200 OK\r\nContent-Type: " + content_type + "\r\nContent-Length: " +
                std::to_string(body.size()) + "\r\n\r\n" + body,
            stopping_);
  };
  // Copied under the lock and sent after it is released, so a slow client does not hold up other
  // requests. An added file goes before a built-in path, and the last match wins.
  std::optional<File> added;
  {
    std::lock_guard lock(files_mutex_);
    for (const auto& [file_path, file] : files_) {
      if (file_path == path) added = file;
    }
    for (const auto& [prefix, folder] : folders_) {
      // For the prefix "/hls" and the path "/hls/a.ts" the name starts at 5. The min keeps substr
      // from throwing on a path shorter than the prefix.
      const std::string name = path.substr(std::min(path.size(), prefix.size() + 1));
      if (!path.starts_with(prefix + "/") || name.find('/') != std::string::npos || name.starts_with(".")) continue;
      std::ifstream in(folder + "/" + name, std::ios::binary);
      if (!in) continue;
      std::stringstream bytes;
      bytes << in.rdbuf();
      const char* type = name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl"
                         : name.ends_with(".ts") ? "video/mp2t"
                                                 : "application/octet-stream";
      added = File{type, bytes.str()};
    }
  }

  if (added) {
    send_file(added->content_type, added->body);
  } else if (path == "/list.pls") {
    send_file("audio/x-scpls", "[playlist]\r\nNumberOfEntries=2\r\nFile2=tone\r\nFile1=" + Url("/404") +
                                   "\r\nTitle1=Gone\r\nVersion=2\r\n");
  } else if (path == "/list.m3u") {
    send_file("text/plain", "#EXTM3U\n#EXTINF:-1,Fault Tone\n" + Url("/list.pls") + "\n");
  } else if (path == "/self.m3u") {
    send_file("audio/x-mpegurl", "/self.m3u\n");
  } else if (path == "/empty.pls") {
    send_file("audio/x-scpls", "[playlist]\nNumberOfEntries=0\n");
  } else if (path == "/live") {
    stream_live();
  } else if (path == "/tone") {
    stream_tone("HTTP/1.0 200 OK", interval, kMetaInterval, kTitle, headers);
  } else if (path == "/icy") {
    stream_tone("ICY 200 OK", interval, kMetaInterval, kTitle, headers);
  } else if (path.starts_with("/meta/")) {
    stream_tone("HTTP/1.0 200 OK", interval, kMetaInterval, PercentDecoded(path.substr(6)), headers);
  } else if (path == "/metaint0") {
    stream_tone("HTTP/1.0 200 OK", "0", 0, "", headers);
  } else if (path == "/metaint-absurd") {
    stream_tone("HTTP/1.0 200 OK", "99999999999999999999", 0, "", headers);
  } else if (path == "/titles") {
    stream_tone("HTTP/1.0 200 OK", interval, kMetaInterval, "", headers, true);
  } else if (path == "/capitals") {
    stream_tone("HTTP/1.0 200 OK", interval, kMetaInterval, kTitle,
                "Content-Type: audio/mpeg\r\nICY-NAME:" + kName + "\r\nIcy-Br:128\r\n");
  } else if (path == "/untyped") {
    // Drops the first header line, so Content-Type must stay first in headers.
    stream_tone("HTTP/1.0 200 OK", interval, kMetaInterval, kTitle, headers.substr(headers.find('\n') + 1));
  } else if (path.starts_with("/hop/")) {
    // "/hop/3" leads to "/hop/2", "/hop/1" and then "/tone", which makes three redirects.
    int left = std::stoi(path.substr(5));
    std::string next = left > 1 ? "/hop/" + std::to_string(left - 1) : "/tone";
    SendAll(client, "HTTP/1.0 302 Found\r\nLocation: " + next + "\r\nContent-Length: 0\r\n\r\n", stopping_);
  } else if (path == "/loop") {
    SendAll(client, "HTTP/1.0 302 Found\r\nLocation: /loop\r\nContent-Length: 0\r\n\r\n", stopping_);
  } else if (path == "/garbage") {
    std::string text;
    while (text.size() < 64 * 1024) text += "This is not audio, only words in a row. ";
    if (SendAll(client, "HTTP/1.0 200 OK\r\n" + headers + "\r\n" + text, stopping_)) Hold(client, stopping_);
  } else if (path == "/silent") {
    Hold(client, stopping_);
  } else if (path == "/stall") {
    if (SendAll(client, "HTTP/1.0 200 OK\r\n" + headers + "\r\n" + tone_.substr(0, 12 * 1024), stopping_)) {
      Hold(client, stopping_);
    }
  } else if (path == "/longmeta") {
    // The length byte 255 announces 4080 bytes but only 16 follow before the connection closes.
    std::string body = tone_.substr(0, kMetaInterval) + static_cast<char>(255) + "StreamTitle='cut";
    SendAll(client, "HTTP/1.0 200 OK\r\n" + headers + "icy-metaint:" + interval + "\r\n\r\n" + body,
            stopping_);
  } else {
    SendAll(client, "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", stopping_);
  }
}
