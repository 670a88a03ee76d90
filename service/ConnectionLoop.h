// ConnectionLoop: the service's sockets. A few loop threads share the connections and read and
// write them without blocking; a request is handled only once it has arrived whole, at once on
// the loop if it cannot block, else by a worker whose answer comes back to the loop to be
// written. A client that is slow to send or to read therefore holds a buffer, never a thread, and
// each request must arrive within a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "core/ThreadSafety.h"
#include "service/RequestFrame.h"

namespace awc::service {

struct ConnectionLimits {
  RequestLimits request;
  int max_connections = 1024;                        // further clients are answered 503 and closed
  std::chrono::milliseconds request_timeout{10000};  // from a request's first byte to its last
  std::chrono::milliseconds idle_timeout{5000};      // between requests on a kept connection
  std::chrono::milliseconds write_timeout{10000};    // for writing one answer
  int max_requests_per_connection = 100;
};

struct ClientRequest {
  std::string bytes;  // head and body, exactly as framed
  std::string address;
  int port = 0;
  bool last_on_connection = false;  // the answer should close the connection
};

struct HandledRequest {
  std::string answer;  // the whole HTTP answer
  bool close = false;
};

// What the loop answered by itself (refused, timed out, over capacity), for the request log.
struct Refusal {
  std::string address;
  const RequestFrame* frame;  // the request as far as it was read
  int status;
  std::size_t answer_bytes;
};

// Where a whole request is handled.
enum class Lane {
  Loop,     // at once on the loop's own thread, saving two thread hand-overs: it cannot wait
  Workers,  // by one of the workers: it may wait (on the database)
  Apart,    // by a thread of its own, so that it never waits behind the workers' queue
};

// Raises this process's soft limit of open descriptors to its hard one, since every connection
// holds one (shells commonly start programs at 1024), and returns the new limit.
long RaiseOpenFileLimit();

class ConnectionLoop {
 public:
  using Handler = std::function<HandledRequest(const ClientRequest&)>;  // see LaneOf
  using LaneOf = std::function<Lane(const RequestFrame&)>;              // a loop's thread
  using RefusalLog = std::function<void(const Refusal&)>;               // a loop's thread
  // A line for the log, of what happens to the loop rather than to one request. A loop's thread.
  using Notice = std::function<void(const std::string&)>;

  // loops: threads that own connections (each has its share); workers: threads for requests that
  // may block.
  ConnectionLoop(ConnectionLimits limits, int loops, int workers, Handler handle, LaneOf lane_of,
                 RefusalLog log_refusal, Notice log_notice);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Listens on address:port (port 0 picks a free one) and returns the port. Throws
  // std::runtime_error when it cannot.
  int Bind(const std::string& address, int port);
  // Serves on a socket that already listens (a Unix socket, or one handed over by systemd), which
  // the loop owns from now on; returns its port, 0 for a Unix socket.
  int Adopt(int listen_fd);
  // Serves until Stop; blocks the calling thread, which runs the first loop.
  void Run();
  bool IsRunning() const { return running_; }
  // Any thread; Run returns soon after, also when called before Run has started.
  void Stop();

 private:
  class EventLoop;
  struct Job {
    EventLoop* loop = nullptr;
    int fd = -1;
    std::uint64_t serial = 0;  // tells a reused descriptor's new connection from the one that asked
    ClientRequest request;
  };

  void WorkerLoop(Lane lane) AWC_EXCLUDES(jobs_lock_);
  void Dispatch(Lane lane, Job job) AWC_EXCLUDES(jobs_lock_);
  // The handler's answer, or 500 when it throws.
  HandledRequest HandleSafely(const ClientRequest& request);

  ConnectionLimits limits_;
  Handler handle_;
  LaneOf lane_of_;
  RefusalLog log_refusal_;
  Notice log_notice_;
  int listen_fd_ = -1;
  std::atomic<bool> running_ = false;
  std::atomic<bool> stopping_ = false;
  std::atomic<int> open_connections_ = 0;
  std::atomic<bool> out_of_descriptors_ = false;  // since the last failed accept, logged once
  std::vector<std::unique_ptr<EventLoop>> loops_;

  awc::Mutex jobs_lock_;  // guards jobs_ and stop_workers_, shared with the workers
  // Indexed by Lane (Loop's stay unused), with jobs_lock_: a job came, or the workers are to stop.
  std::condition_variable jobs_ready_[3];
  std::deque<Job> jobs_[3] AWC_GUARDED_BY(jobs_lock_);
  bool stop_workers_ AWC_GUARDED_BY(jobs_lock_) = false;
  std::vector<std::thread> workers_;
};

}  // namespace awc::service
