// ConnectionLoop: the service's sockets. One thread owns every connection and reads and writes
// them without blocking; a request goes to a worker only once it has arrived whole, and its answer
// comes back to be written by the loop. A client that is slow to send or to read therefore holds a
// buffer, never a worker, and each request must arrive within a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "service/RequestFrame.h"

namespace awc::service {

struct ConnectionLimits {
  RequestLimits request;
  int maxConnections = 1024;  // further clients are answered 503 and closed
  std::chrono::milliseconds requestTimeout{10000};  // from a request's first byte to its last
  std::chrono::milliseconds idleTimeout{5000};      // between requests on a kept connection
  std::chrono::milliseconds writeTimeout{10000};    // for writing one answer
  int maxRequestsPerConnection = 100;
};

struct ClientRequest {
  std::string bytes;  // head and body, exactly as framed
  std::string address;
  int port = 0;
  bool lastOnConnection = false;  // the answer should close the connection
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
  std::size_t answerBytes;
};

class ConnectionLoop {
 public:
  using Handler = std::function<HandledRequest(const ClientRequest&)>;  // worker threads
  using RefusalLog = std::function<void(const Refusal&)>;             // the loop's thread

  ConnectionLoop(ConnectionLimits limits, int workers, Handler handle, RefusalLog logRefusal);
  ~ConnectionLoop();
  ConnectionLoop(const ConnectionLoop&) = delete;
  ConnectionLoop& operator=(const ConnectionLoop&) = delete;

  // Listens on address:port (port 0 picks a free one) and returns the port. Throws
  // std::runtime_error when it cannot.
  int Bind(const std::string& address, int port);
  // Serves until Stop; blocks the calling thread.
  void Run();
  bool IsRunning() const { return running_; }
  // Any thread; Run returns soon after, also when called before Run has started.
  void Stop();

 private:
  struct Connection;
  using Clock = std::chrono::steady_clock;

  void AcceptAll();
  void OnReadable(Connection& connection);
  void OnWritable(Connection& connection);
  // Frames what is buffered and, if a request is whole, hands it to a worker.
  void Advance(Connection& connection);
  void Refuse(Connection& connection, const RequestFrame& frame, int status, const std::string& text);
  void StartWriting(Connection& connection, std::string bytes);
  void Close(int fd);
  void Watch(Connection& connection);
  void TakeFinishedRequests();
  void ExpireDeadlines();
  int MillisecondsToNextDeadline() const;
  void WorkerLoop();

  ConnectionLimits limits_;
  Handler handle_;
  RefusalLog logRefusal_;
  int listenFd_ = -1;
  int epollFd_ = -1;
  int wakeFd_ = -1;  // an eventfd: Stop and finished requests wake the loop through it
  std::atomic<bool> running_ = false;
  std::atomic<bool> stopping_ = false;
  std::unordered_map<int, std::unique_ptr<Connection>> connections_;  // the loop's thread only

  struct Job {
    int fd;
    std::uint64_t serial;  // tells a reused descriptor's new connection from the one that asked
    ClientRequest request;
  };
  struct Finished {
    int fd;
    std::uint64_t serial;
    HandledRequest handled;
  };
  std::mutex jobsLock_;  // guards jobs_, finished_ and stopWorkers_, shared with the workers
  std::condition_variable jobsReady_;
  std::deque<Job> jobs_;
  std::vector<Finished> finished_;
  bool stopWorkers_ = false;
  std::vector<std::thread> workers_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace awc::service
