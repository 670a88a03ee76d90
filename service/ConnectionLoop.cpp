#include "service/ConnectionLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

namespace awc::service {
namespace {

using Clock = std::chrono::steady_clock;

constexpr char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
// After its last answer a connection is shut for writing and read until the client closes it, so
// that unread bytes of the client's do not make the kernel reset the connection before the client
// has read the answer. This long at most.
constexpr std::chrono::milliseconds kLingerTime{2000};
constexpr std::size_t kReadPiece = 16 * 1024;
// Out of descriptors, a loop stops watching the listening socket this long: it stays readable
// while connections wait in its queue, and trying again at once would only spin.
constexpr std::chrono::milliseconds kAcceptPause{100};

// Cuts to tenths without rounding: 2560 ms gives 2560 / 1000 = 2 and 560 / 100 = 5, so "2.5 s".
std::string Seconds(std::chrono::milliseconds time) {
  return std::to_string(time.count() / 1000) + "." + std::to_string(time.count() % 1000 / 100) + " s";
}

void AddressOf(const sockaddr_storage& peer, std::string& address, int& port) {
  if (peer.ss_family == AF_UNIX) {  // a client of the Unix socket has no address of its own
    address = "local";
    port = 0;
    return;
  }
  char text[INET6_ADDRSTRLEN] = "";
  char service[16] = "";
  getnameinfo(reinterpret_cast<const sockaddr*>(&peer), sizeof peer, text, sizeof text, service,
              sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
  address = text;
  port = std::atoi(service);
}

// Adds 1 to the eventfd's counter, which makes it readable. A write refused because the counter is
// full can be ignored, since the wake is then already pending.
void WakeThrough(int event_fd) {
  std::uint64_t one = 1;
  [[maybe_unused]] ssize_t ignored = ::write(event_fd, &one, sizeof one);
}

struct Connection {
  enum class Phase { Reading, Handling, Writing, Lingering };
  int fd = -1;
  std::uint64_t serial = 0;
  std::string address;
  int port = 0;
  Phase phase = Phase::Reading;
  Clock::time_point deadline;
  std::string in;   // received bytes not yet handed on
  std::string out;  // the answer being written
  std::size_t written = 0;
  bool request_started = false;  // bytes of the next request have arrived
  bool peer_closed = false;      // the client has shut its side for writing
  bool close_after_write = false;
  bool sent_continue = false;
  bool counted = true;  // false for one refused over capacity, which is not among the open ones
  int served = 0;
  std::uint32_t watched = 0;  // the epoll events registered; 0 while a worker has the request
};

}  // namespace

// One thread's share of the connections: it accepts, reads, frames, answers what cannot block at
// once, and writes every answer. Listen comes before Run, Finish and Wake from any thread;
// everything else runs on the loop's thread, the one in Run (checked in debug builds).
class ConnectionLoop::EventLoop {
 public:
  explicit EventLoop(ConnectionLoop& owner) : owner_(owner), limits_(owner.limits_) {
    epoll_fd_ = epoll_create1(EPOLL_CLOEXEC);
    wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_fd_ < 0 || wake_fd_ < 0)
      throw std::runtime_error(std::string("epoll: ") + std::strerror(errno));
    Register(wake_fd_, EPOLLIN);
  }
  ~EventLoop() {
    // Connections still open when the loop ended are closed here in whatever phase they are, even
    // with an answer half written.
    for (auto& [fd, connection] : connections_) ::close(fd);
    ::close(wake_fd_);
    ::close(epoll_fd_);
  }
  EventLoop(const EventLoop&) = delete;
  EventLoop& operator=(const EventLoop&) = delete;

  // Each loop waits on the listening socket; EPOLLEXCLUSIVE wakes one of them per connection.
  void Listen(int listen_fd) {
    listen_fd_ = listen_fd;
    Register(listen_fd_, EPOLLIN | EPOLLEXCLUSIVE);
  }

  void Run();
  // Any thread: the answer of a request a worker handled.
  void Finish(int fd, std::uint64_t serial, HandledRequest handled) AWC_EXCLUDES(finished_lock_) {
    {
      awc::MutexLock guard(finished_lock_);
      finished_.push_back({fd, serial, std::move(handled)});
    }
    WakeThrough(wake_fd_);
  }
  void Wake() { WakeThrough(wake_fd_); }

 private:
  struct Finished {
    int fd;
    std::uint64_t serial;
    HandledRequest handled;
  };

  void Register(int fd, std::uint32_t events) {
    epoll_event event{};
    event.events = events;
    event.data.fd = fd;
    epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &event);
  }
  void AcceptAll();
  void PauseAccepting(int error);
  void ResumeAccepting();
  void OnReadable(Connection& connection);
  void OnWritable(Connection& connection);
  void Advance(Connection& connection);
  void Refuse(Connection& connection, const RequestFrame& frame, int status, const std::string& text);
  void StartWriting(Connection& connection, std::string bytes, bool close);
  void Close(int fd);
  void Watch(Connection& connection);
  void TakeFinishedRequests() AWC_EXCLUDES(finished_lock_);
  void ExpireDeadlines();
  int MillisecondsToNextDeadline() const;

  ConnectionLoop& owner_;
  const ConnectionLimits& limits_;
  int epoll_fd_ = -1;
  int wake_fd_ = -1;  // an eventfd: Stop and finished requests wake the loop through it
  int listen_fd_ = -1;
  std::optional<Clock::time_point> accept_paused_until_;  // out of descriptors: not watching listen_fd_
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;
  std::uint64_t next_serial_ = 1;
  awc::Mutex finished_lock_;  // guards finished_, filled by the workers
  std::vector<Finished> finished_ AWC_GUARDED_BY(finished_lock_);
  awc::ThreadOwner loop_thread_;  // bound by Run
};

void ConnectionLoop::EventLoop::Run() {
  loop_thread_.Bind();
  std::vector<epoll_event> events(256);
  while (!owner_.stopping_) {
    const int count =
        epoll_wait(epoll_fd_, events.data(), static_cast<int>(events.size()), MillisecondsToNextDeadline());
    for (int i = 0; i < count && !owner_.stopping_; ++i) {
      const int fd = events[static_cast<std::size_t>(i)].data.fd;
      const std::uint32_t what = events[static_cast<std::size_t>(i)].events;
      if (fd == wake_fd_) {
        std::uint64_t ignored;
        while (::read(wake_fd_, &ignored, sizeof ignored) > 0) {
        }
        TakeFinishedRequests();
      } else if (fd == listen_fd_) {
        AcceptAll();
      } else if (auto found = connections_.find(fd); found != connections_.end()) {
        Connection& connection = *found->second;
        if (what & EPOLLOUT) OnWritable(connection);
        if (connections_.contains(fd) && (what & (EPOLLIN | EPOLLHUP | EPOLLERR | EPOLLRDHUP))) {
          OnReadable(connection);
        }
      }
    }
    ExpireDeadlines();
    if (accept_paused_until_ && *accept_paused_until_ <= Clock::now()) ResumeAccepting();
  }
}

void ConnectionLoop::EventLoop::AcceptAll() {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  while (true) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    const int fd =
        accept4(listen_fd_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      // EAGAIN once all are taken (or another loop took them): an episode without descriptors
      // ends once no client waits any more, not at the first descriptor that comes free. EINTR
      // and a connection that went before it was taken leave the rest for the next wake-up.
      if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
        PauseAccepting(errno);
      } else if ((errno == EAGAIN || errno == EWOULDBLOCK) && owner_.out_of_descriptors_.load() &&
                 owner_.out_of_descriptors_.exchange(false)) {
        owner_.log_notice_("accepting connections again, none waiting");
      }
      return;
    }
    auto connection = std::make_unique<Connection>();
    connection->fd = fd;
    connection->serial = next_serial_++;
    AddressOf(peer, connection->address, connection->port);
    int yes = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    Connection& added = *connection;
    connections_.emplace(fd, std::move(connection));
    if (++owner_.open_connections_ > limits_.max_connections) {
      // Over capacity: the client is told so and the connection closes as a refused request's
      // does, so that the request it has sent meanwhile does not turn the answer into a reset.
      --owner_.open_connections_;
      added.counted = false;
      RequestFrame nothing;
      Refuse(added, nothing, 503, "too many connections");
      continue;
    }
    added.deadline = Clock::now() + limits_.idle_timeout;
    Watch(added);
  }
}

void ConnectionLoop::EventLoop::PauseAccepting(int error) {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, listen_fd_, nullptr);
  accept_paused_until_ = Clock::now() + kAcceptPause;
  if (!owner_.out_of_descriptors_.exchange(true)) {
    owner_.log_notice_(std::string("cannot accept connections: ") + std::strerror(error) + "; " +
                       std::to_string(owner_.open_connections_.load()) +
                       " open, new ones wait until some close");
  }
}

void ConnectionLoop::EventLoop::ResumeAccepting() {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  accept_paused_until_.reset();
  Register(listen_fd_, EPOLLIN | EPOLLEXCLUSIVE);
}

void ConnectionLoop::EventLoop::Watch(Connection& connection) {
  std::uint32_t wanted = 0;  // a request with a worker: nothing to watch until its answer is back
  if (connection.phase == Connection::Phase::Reading || connection.phase == Connection::Phase::Lingering) {
    wanted = EPOLLIN | EPOLLRDHUP;
  } else if (connection.phase == Connection::Phase::Writing) {
    wanted = EPOLLOUT;
  }
  if (wanted == connection.watched) return;
  // Removed rather than registered with an empty mask: epoll reports EPOLLHUP and EPOLLERR
  // regardless of the mask, and a client that hangs up would wake the loop again and again while
  // the worker is busy.
  if (wanted == 0) {
    epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, connection.fd, nullptr);
  } else {
    epoll_event event{};
    event.events = wanted;
    event.data.fd = connection.fd;
    epoll_ctl(epoll_fd_, connection.watched == 0 ? EPOLL_CTL_ADD : EPOLL_CTL_MOD, connection.fd, &event);
  }
  connection.watched = wanted;
}

void ConnectionLoop::EventLoop::OnReadable(Connection& connection) {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  char piece[kReadPiece];
  while (true) {
    const ssize_t got = recv(connection.fd, piece, sizeof piece, 0);
    if (got > 0) {
      if (connection.phase != Connection::Phase::Reading) continue;  // lingering: dropped
      connection.in.append(piece, static_cast<std::size_t>(got));
      // Reading stops once a request is whole or refused: the kernel holds what follows.
      if (static_cast<std::size_t>(got) < sizeof piece ||
          FrameRequest(connection.in, limits_.request).state != RequestFrame::State::Incomplete) {
        break;
      }
      continue;
    }
    if (got == 0) {
      connection.peer_closed = true;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) break;
    return Close(connection.fd);
  }
  if (connection.phase == Connection::Phase::Lingering) {
    if (connection.peer_closed) Close(connection.fd);
    return;
  }
  if (connection.phase == Connection::Phase::Reading) Advance(connection);
}

void ConnectionLoop::EventLoop::Advance(Connection& connection) {
  if (connection.in.empty()) {
    if (connection.peer_closed) Close(connection.fd);
    return;
  }
  if (!connection.request_started) {
    connection.request_started = true;
    connection.deadline = Clock::now() + limits_.request_timeout;
  }
  const RequestFrame frame = FrameRequest(connection.in, limits_.request);
  switch (frame.state) {
    case RequestFrame::State::Refused:
      return Refuse(connection, frame, frame.status, frame.reason);
    case RequestFrame::State::Incomplete:
      if (connection.peer_closed) return Refuse(connection, frame, 400, "request cut short");
      if (frame.awaits_continue && !connection.sent_continue) {
        connection.sent_continue = true;
        [[maybe_unused]] ssize_t sent = send(connection.fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
      }
      return;
    case RequestFrame::State::Complete:
      break;
  }
  Job job{this, connection.fd, connection.serial, {}};
  job.request.bytes = connection.in.substr(0, frame.length);
  connection.in.erase(0, frame.length);
  job.request.address = connection.address;
  job.request.port = connection.port;
  ++connection.served;
  job.request.last_on_connection =
      connection.served >= limits_.max_requests_per_connection || connection.peer_closed || owner_.stopping_;
  connection.phase = Connection::Phase::Handling;
  if (const Lane lane = owner_.lane_of_(frame); lane != Lane::Loop) {
    Watch(connection);
    return owner_.Dispatch(lane, std::move(job));
  }
  HandledRequest handled = owner_.HandleSafely(job.request);
  StartWriting(connection, std::move(handled.answer), handled.close);
}

void ConnectionLoop::EventLoop::Refuse(Connection& connection, const RequestFrame& frame, int status,
                                       const std::string& text) {
  std::string answer = PlainAnswer(status, text);
  owner_.log_refusal_({connection.address, &frame, status, answer.size()});
  // Where the next request would begin is unknown after a refusal, so the rest is dropped and the
  // connection closes after the answer.
  connection.in.clear();
  StartWriting(connection, std::move(answer), true);
}

void ConnectionLoop::EventLoop::StartWriting(Connection& connection, std::string bytes, bool close) {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  // The parser answers "Expect: 100-continue" itself; the loop has already sent that line.
  if (connection.sent_continue && bytes.starts_with(kContinue)) bytes.erase(0, sizeof kContinue - 1);
  connection.out = std::move(bytes);
  connection.written = 0;
  connection.close_after_write = close || connection.peer_closed || owner_.stopping_;
  connection.phase = Connection::Phase::Writing;
  connection.deadline = Clock::now() + limits_.write_timeout;
  OnWritable(connection);
}

void ConnectionLoop::EventLoop::OnWritable(Connection& connection) {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  if (connection.phase != Connection::Phase::Writing) return;
  while (connection.written < connection.out.size()) {
    const ssize_t sent = send(connection.fd, connection.out.data() + connection.written,
                              connection.out.size() - connection.written, MSG_NOSIGNAL);
    if (sent > 0) {
      connection.written += static_cast<std::size_t>(sent);
    } else if (sent < 0 && errno == EINTR) {
      continue;
    } else if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return Watch(connection);
    } else {
      return Close(connection.fd);
    }
  }
  connection.out.clear();
  if (connection.close_after_write) {
    shutdown(connection.fd, SHUT_WR);
    if (connection.peer_closed) return Close(connection.fd);
    connection.phase = Connection::Phase::Lingering;
    connection.deadline = Clock::now() + kLingerTime;
    return Watch(connection);
  }
  connection.phase = Connection::Phase::Reading;
  connection.request_started = false;
  connection.sent_continue = false;
  connection.deadline = Clock::now() + limits_.idle_timeout;
  Watch(connection);
  Advance(connection);  // a request the client sent ahead may already be here
}

void ConnectionLoop::EventLoop::Close(int fd) {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
  ::close(fd);
  if (auto found = connections_.find(fd); found != connections_.end()) {
    if (found->second->counted) --owner_.open_connections_;
    connections_.erase(found);
  }
}

void ConnectionLoop::EventLoop::TakeFinishedRequests() {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  std::vector<Finished> finished;
  {
    awc::MutexLock guard(finished_lock_);
    finished.swap(finished_);
  }
  for (Finished& done : finished) {
    auto found = connections_.find(done.fd);
    if (found == connections_.end() || found->second->serial != done.serial) continue;
    StartWriting(*found->second, std::move(done.handled.answer), done.handled.close);
  }
}

void ConnectionLoop::EventLoop::ExpireDeadlines() {
  AWC_ASSERT_ON_THREAD(loop_thread_);
  const Clock::time_point now = Clock::now();
  std::vector<int> expired;
  for (const auto& [fd, connection] : connections_) {
    if (connection->phase != Connection::Phase::Handling && connection->deadline <= now)
      expired.push_back(fd);
  }
  for (int fd : expired) {
    Connection& connection = *connections_.at(fd);
    if (connection.phase == Connection::Phase::Reading && connection.request_started) {
      const RequestFrame frame = FrameRequest(connection.in, limits_.request);
      Refuse(connection, frame, 408, "request not complete within " + Seconds(limits_.request_timeout));
    } else {
      Close(fd);  // idle between requests, or an answer the client does not read
    }
  }
}

int ConnectionLoop::EventLoop::MillisecondsToNextDeadline() const {
  Clock::time_point next = accept_paused_until_.value_or(Clock::now() + std::chrono::seconds(1));
  for (const auto& [fd, connection] : connections_) {
    if (connection->phase != Connection::Phase::Handling) next = std::min(next, connection->deadline);
  }
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count();
  return static_cast<int>(std::max<long long>(0, wait) + 1);
}

long RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return -1;
  limit.rlim_cur = limit.rlim_max;
  setrlimit(RLIMIT_NOFILE, &limit);
  getrlimit(RLIMIT_NOFILE, &limit);
  return static_cast<long>(limit.rlim_cur);
}

ConnectionLoop::ConnectionLoop(ConnectionLimits limits, int loops, int workers, Handler handle,
                               LaneOf lane_of, RefusalLog log_refusal, Notice log_notice)
    : limits_(limits),
      handle_(std::move(handle)),
      lane_of_(std::move(lane_of)),
      log_refusal_(std::move(log_refusal)),
      log_notice_(std::move(log_notice)) {
  for (int i = 0; i < std::max(1, loops); ++i) loops_.push_back(std::make_unique<EventLoop>(*this));
  workers_.reserve(static_cast<std::size_t>(workers) + 1);
  for (int i = 0; i < workers; ++i) workers_.emplace_back([this] { WorkerLoop(Lane::Workers); });
  workers_.emplace_back([this] { WorkerLoop(Lane::Apart); });
}

ConnectionLoop::~ConnectionLoop() {
  {
    awc::MutexLock guard(jobs_lock_);
    stop_workers_ = true;
  }
  for (auto& ready : jobs_ready_) ready.notify_all();
  for (auto& worker : workers_) worker.join();
  loops_.clear();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

int ConnectionLoop::Bind(const std::string& address, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(address.empty() ? nullptr : address.c_str(), service.c_str(), &hints, &found) != 0) {
    throw std::runtime_error("cannot listen on " + address + ":" + service + ": unknown address");
  }
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  int fd = socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  int yes = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  if (fd < 0 || ::bind(fd, found->ai_addr, found->ai_addrlen) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot listen on " + address + ":" + service + ": " + reason);
  }
  return Adopt(fd);
}

int ConnectionLoop::Adopt(int listen_fd) {
  fcntl(listen_fd, F_SETFL, fcntl(listen_fd, F_GETFL) | O_NONBLOCK);
  fcntl(listen_fd, F_SETFD, FD_CLOEXEC);
  sockaddr_storage bound{};
  socklen_t length = sizeof bound;
  getsockname(listen_fd, reinterpret_cast<sockaddr*>(&bound), &length);
  std::string bound_address;
  int bound_port = 0;
  AddressOf(bound, bound_address, bound_port);
  listen_fd_ = listen_fd;
  for (auto& loop : loops_) loop->Listen(listen_fd_);
  return bound_port;
}

void ConnectionLoop::Run() {
  running_ = true;
  std::vector<std::thread> others;
  // The first loop runs on the caller's thread, so three loops start two threads here. Run returns
  // when all of them have ended.
  for (std::size_t i = 1; i < loops_.size(); ++i) others.emplace_back([this, i] { loops_[i]->Run(); });
  loops_.front()->Run();
  for (auto& thread : others) thread.join();
  running_ = false;
}

void ConnectionLoop::Stop() {
  // Set before the wakes, so that a loop roused from epoll_wait sees it and leaves.
  stopping_ = true;
  for (auto& loop : loops_) loop->Wake();
}

// Turns an exception from the handler into a 500 answer that closes the connection; escaping from
// a worker's thread it would end the program.
HandledRequest ConnectionLoop::HandleSafely(const ClientRequest& request) {
  try {
    return handle_(request);
  } catch (const std::exception&) {
    return {PlainAnswer(500, "the service failed"), true};
  }
}

void ConnectionLoop::Dispatch(Lane lane, Job job) {
  const auto queue = static_cast<std::size_t>(lane);
  {
    awc::MutexLock guard(jobs_lock_);
    jobs_[queue].push_back(std::move(job));
  }
  jobs_ready_[queue].notify_one();
}

void ConnectionLoop::WorkerLoop(Lane lane) {
  const auto queue = static_cast<std::size_t>(lane);
  while (true) {
    Job job;
    {
      awc::MutexLock lock(jobs_lock_);
      while (!stop_workers_ && jobs_[queue].empty()) lock.Wait(jobs_ready_[queue]);
      if (stop_workers_) return;
      job = std::move(jobs_[queue].front());
      jobs_[queue].pop_front();
    }
    job.loop->Finish(job.fd, job.serial, HandleSafely(job.request));
  }
}

}  // namespace awc::service
