// ServiceServer: the HTTP side of the service. POST init.php answers the start-up check, POST
// comment.php stores feedback; both live under /airwaveconsole/e/. GET /healthz answers 200 while
// the database can take a write, 503 with the reason otherwise, within a second and never behind
// the requests queued for the workers. The connection loop takes the
// requests off the sockets; the HTTP library parses and routes each whole request on a worker.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"
#include "service/ConnectionLoop.h"
#include "service/FeedbackStore.h"
#include "service/HealthCheck.h"
#include "service/InitReply.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/ServiceListener.h"

namespace httplib {
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace awc::service {

class BufferedHttpServer;

inline constexpr char kScriptDirectory[] = "/airwaveconsole/e/";

// Adds text to the log line of the request that the calling worker thread is handling.
void NoteOnCurrentRequest(const std::string& text);

class ServiceServer {
 public:
  ServiceServer(const ServiceConfig& config, FeedbackStore& store, RequestLog& log);
  ~ServiceServer();
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;

  // Listens on the socket systemd handed over, else on the configured Unix socket, else on the
  // configured address and port; returns the port (the chosen one for port 0; 0 for a Unix
  // socket). Throws std::runtime_error when it cannot listen there.
  int Bind();
  // Where Bind listens, for the log: "http://address:port", "unix:path", or the handed-over socket.
  const std::string& ListensOn() const { return listens_on_; }
  // When the last request came (or the start); any thread.
  std::chrono::steady_clock::time_point LastRequest() const;
  // Serves on the bound socket until Stop; blocks the calling thread.
  void Run();
  // Whether Run is accepting connections; any thread.
  bool IsRunning() const;
  // Any thread; Run returns soon after.
  void Stop();
  // Takes the settings of the replies (min-version, error-message, message) from config for every
  // request from now on. Any thread. Returns the names of the settings that differ but take a
  // restart (address, port, database, ...), which keep their old values.
  std::vector<std::string> Reload(const ServiceConfig& config) AWC_EXCLUDES(replies_lock_);

 private:
  using Fields = std::map<std::string, std::string>;
  using FormHandler = std::function<void(const Fields&, const httplib::Request&, httplib::Response&)>;
  using BodyHandler =
      std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>;

  void Route();
  // A POST handler that reads the form body (up to the configured limit) and hands its fields on.
  BodyHandler ReadingForm(FormHandler handle);
  // Worker thread of the connection loop: one whole request through the HTTP library.
  HandledRequest Handle(const ClientRequest& request);
  // The loop's thread: a request the loop answered by itself.
  void LogRefusal(const Refusal& refusal);

  ServiceConfig config_;
  FeedbackStore& store_;
  RequestLog& log_;
  mutable awc::Mutex replies_lock_;  // guards replies_, replaced by Reload while workers read it
  std::shared_ptr<const InitReplies> replies_ AWC_GUARDED_BY(replies_lock_);
  std::shared_ptr<const InitReplies> Replies() const AWC_EXCLUDES(replies_lock_);
  HealthCheck health_;  // before connections_, whose workers use it
  std::unique_ptr<BufferedHttpServer> http_;
  std::unique_ptr<UnixSocketFile> socket_file_;  // removed when the server goes
  std::string listens_on_;
  std::atomic<std::chrono::steady_clock::rep> last_request_{
      std::chrono::steady_clock::now().time_since_epoch().count()};
  ConnectionLoop connections_;
};

}  // namespace awc::service
