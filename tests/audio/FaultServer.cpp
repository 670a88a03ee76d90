#include "tests/audio/FaultServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>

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
  SendControl(const std::atomic<bool>& stopping_flag)
      : stopping(stopping_flag) {}  // NOLINT: implicit on purpose
  SendControl(const std::atomic<bool>& stopping_flag, std::function<bool()> cut_now,
              std::function<bool()> stalled_now)
      : stopping(stopping_flag), cut(std::move(cut_now)), stalled(std::move(stalled_now)) {}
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

// How /tone and its variants stream the tone: the status line, the icy-metaint header and the
// interval actually used, the title, the other header lines (the station's own when unset).
struct ToneStream {
  std::string status = "HTTP/1.0 200 OK";
  std::string metaint = std::to_string(FaultServer::kMetaInterval);
  int interval = FaultServer::kMetaInterval;
  std::string meta = FaultServer::kTitle;
  std::optional<std::string> head = std::nullopt;
  bool new_titles = false;
};

// One client's answer: its connection, the server's end and the faults that apply to what it
// streams, and what the answers are made of.
struct Answer {
  int client;
  const std::atomic<bool>& stopping;
  const SendControl& faulty;
  const std::string& tone;
  std::string base_url;  // "http://127.0.0.1:PORT"
  std::atomic<int>& live_streams;
  std::string rest;   // what follows the path of a route that serves everything below it
  bool wants_titles;  // the request said "Icy-MetaData: 1"
  const std::string headers =
      "Content-Type: audio/mpeg\r\nicy-name:" + FaultServer::kName + "\r\nicy-br:128\r\n";

  // Sends bytes that no fault applies to.
  bool Send(const std::string& bytes) const { return SendAll(client, bytes, stopping); }
  void Hold() const { ::Hold(client, stopping); }

  // With a rate, the body goes out at the bytes per second it holds at each piece (any when 0).
  void File(const std::string& content_type, const std::string& body,
            const std::atomic<long>* rate = nullptr) const {
    if (!Send("HTTP/1.0 200 OK\r\nContent-Type: " + content_type +
              "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n"))
      return;
    if (!rate) {
      Send(body);
      return;
    }
    for (std::size_t at = 0; at < body.size(); at += kLivePiece) {
      const std::string piece = body.substr(at, kLivePiece);
      if (!Send(piece)) return;
      if (const long bytes_per_second = *rate)
        std::this_thread::sleep_for(
            std::chrono::microseconds(static_cast<long long>(piece.size()) * 1000000 / bytes_per_second));
    }
  }

  void Redirect(const std::string& location) const {
    Send("HTTP/1.0 302 Found\r\nLocation: " + location + "\r\nContent-Length: 0\r\n\r\n");
  }

  void Tone(const ToneStream& how) const {
    if (!SendAll(client,
                 how.status + "\r\n" + how.head.value_or(headers) + "icy-metaint:" + how.metaint + "\r\n\r\n",
                 faulty))
      return;
    IcyWriter writer(how.interval, how.meta, how.new_titles);
    while (SendAll(client, writer.Wrap(tone), faulty)) {
    }
  }

  // As a live server sends: a burst, then the tone's own bit rate, so that little waits in the
  // sockets and a fault reaches the listener at once. Titles go only to a client that asks.
  void Live() const {
    const int interval = wants_titles ? FaultServer::kMetaInterval : 0;
    const std::string metaint = wants_titles ? "icy-metaint:" + std::to_string(interval) + "\r\n" : "";
    if (!SendAll(client, "HTTP/1.0 200 OK\r\n" + headers + metaint + "\r\n", faulty)) return;
    IcyWriter writer(interval, "StreamTitle='Live " + std::to_string(++live_streams) + "';");
    const auto start = std::chrono::steady_clock::now();
    std::size_t sent = 0;
    while (true) {
      for (std::size_t at = 0; at < tone.size(); at += kLivePiece) {
        auto due = start + std::chrono::microseconds(static_cast<long long>(
                               sent > kLiveBurst ? (sent - kLiveBurst) * 1e6 / kLiveRate : 0));
        while (std::chrono::steady_clock::now() < due) {
          if (stopping || faulty.cut()) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::string piece = tone.substr(at, kLivePiece);
        if (!SendAll(client, writer.Wrap(piece), faulty)) return;
        sent += piece.size();
      }
    }
  }
};

// What the server does for each path (the list in FaultServer.h). A path that ends in "/" serves
// every path below it, with the rest of the path in Answer::rest.
struct Route {
  std::string_view path;
  void (*serve)(const Answer& answer);
};

const Route kRoutes[] = {
    {"/list.pls",
     [](const Answer& a) {
       a.File("audio/x-scpls", "[playlist]\r\nNumberOfEntries=2\r\nFile2=tone\r\nFile1=" + a.base_url +
                                   "/404\r\nTitle1=Gone\r\nVersion=2\r\n");
     }},
    {"/list.m3u",
     [](const Answer& a) {
       a.File("text/plain", "#EXTM3U\n#EXTINF:-1,Fault Tone\n" + a.base_url + "/list.pls\n");
     }},
    {"/self.m3u", [](const Answer& a) { a.File("audio/x-mpegurl", "/self.m3u\n"); }},
    {"/empty.pls", [](const Answer& a) { a.File("audio/x-scpls", "[playlist]\nNumberOfEntries=0\n"); }},
    {"/live", [](const Answer& a) { a.Live(); }},
    {"/tone", [](const Answer& a) { a.Tone({}); }},
    {"/icy", [](const Answer& a) { a.Tone({.status = "ICY 200 OK"}); }},
    {"/meta/", [](const Answer& a) { a.Tone({.meta = PercentDecoded(a.rest)}); }},
    {"/metaint0", [](const Answer& a) { a.Tone({.metaint = "0", .interval = 0, .meta = ""}); }},
    {"/metaint-absurd",
     [](const Answer& a) { a.Tone({.metaint = "99999999999999999999", .interval = 0, .meta = ""}); }},
    {"/titles", [](const Answer& a) { a.Tone({.meta = "", .new_titles = true}); }},
    {"/capitals",
     [](const Answer& a) {
       a.Tone({.head = "Content-Type: audio/mpeg\r\nICY-NAME:" + FaultServer::kName + "\r\nIcy-Br:128\r\n"});
     }},
    {"/untyped", [](const Answer& a) { a.Tone({.head = a.headers.substr(a.headers.find('\n') + 1)}); }},
    {"/hop/",
     [](const Answer& a) {
       const int left = std::stoi(a.rest);
       a.Redirect(left > 1 ? "/hop/" + std::to_string(left - 1) : "/tone");
     }},
    {"/loop", [](const Answer& a) { a.Redirect("/loop"); }},
    {"/garbage",
     [](const Answer& a) {
       std::string text;
       while (text.size() < 64 * 1024) text += "This is not audio, only words in a row. ";
       if (a.Send("HTTP/1.0 200 OK\r\n" + a.headers + "\r\n" + text)) a.Hold();
     }},
    {"/silent", [](const Answer& a) { a.Hold(); }},
    {"/stall",
     [](const Answer& a) {
       if (a.Send("HTTP/1.0 200 OK\r\n" + a.headers + "\r\n" + a.tone.substr(0, 12 * 1024))) a.Hold();
     }},
    {"/longmeta",
     [](const Answer& a) {
       const std::string body =
           a.tone.substr(0, FaultServer::kMetaInterval) + static_cast<char>(255) + "StreamTitle='cut";
       a.Send("HTTP/1.0 200 OK\r\n" + a.headers +
              "icy-metaint:" + std::to_string(FaultServer::kMetaInterval) + "\r\n\r\n" + body);
     }},
};

// The route for path, and in rest what follows its path; nullptr where none serves it.
const Route* RouteFor(const std::string& path, std::string& rest) {
  for (const Route& route : kRoutes) {
    if (route.path.ends_with('/') ? path.starts_with(route.path) : path == route.path) {
      rest = path.substr(route.path.size());
      return &route;
    }
  }
  return nullptr;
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

void FaultServer::LimitRate(long bytes_per_second) { folder_rate_ = bytes_per_second; }

int FaultServer::Requests(const std::string& prefix, const std::string& suffix) const {
  std::lock_guard lock(files_mutex_);
  return static_cast<int>(std::count_if(requested_.begin(), requested_.end(), [&](const std::string& path) {
    return path.starts_with(prefix) && path.ends_with(suffix);
  }));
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

std::optional<FaultServer::File> FaultServer::AddedFile(const std::string& path) {
  std::optional<File> added;
  std::lock_guard lock(files_mutex_);
  for (const auto& [file_path, file] : files_) {
    if (file_path == path) added = file;
  }
  for (const auto& [prefix, folder] : folders_) {
    const std::string name = path.substr(std::min(path.size(), prefix.size() + 1));
    if (!path.starts_with(prefix + "/") || name.find('/') != std::string::npos || name.starts_with("."))
      continue;
    std::ifstream in(folder + "/" + name, std::ios::binary);
    if (!in) continue;
    std::stringstream bytes;
    bytes << in.rdbuf();
    const char* type = name.ends_with(".m3u8") ? "application/vnd.apple.mpegurl"
                       : name.ends_with(".ts") ? "video/mp2t"
                                               : "application/octet-stream";
    added = File{type, bytes.str(), true};
  }
  return added;
}

void FaultServer::Serve(int client) {
  std::string request;
  char chunk[1024];
  while (request.find("\r\n\r\n") == std::string::npos) {
    pollfd waiting{client, POLLIN, 0};
    if (stopping_) return;
    if (poll(&waiting, 1, 100) <= 0) continue;
    ssize_t n = recv(client, chunk, sizeof chunk, 0);
    if (n <= 0) return;
    request.append(chunk, static_cast<std::size_t>(n));
  }
  // A query is the client's own business, as CDNs sign their addresses with one.
  const std::string target = request.substr(4, request.find(' ', 4) - 4);
  const std::string path = target.substr(0, target.find('?'));
  {
    std::lock_guard lock(files_mutex_);
    requested_.push_back(path);
  }
  const int epoch = faults_.epoch;
  const SendControl faulty(
      stopping_, [this, epoch] { return faults_.cut >= epoch; },
      [this, epoch] { return faults_.stalled >= epoch; });
  std::string rest;
  const Route* route = RouteFor(path, rest);
  std::string lower_request = request;
  std::transform(lower_request.begin(), lower_request.end(), lower_request.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  const bool wants_titles = lower_request.find("\r\nicy-metadata: 1\r\n") != std::string::npos;
  const Answer answer{client, stopping_, faulty, tone_, Url(""), live_streams_, rest, wants_titles};
  if (const std::optional<File> added = AddedFile(path)) {
    answer.File(added->content_type, added->body, added->paced ? &folder_rate_ : nullptr);
  } else if (route) {
    route->serve(answer);
  } else {
    answer.Send("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n");
  }
}
