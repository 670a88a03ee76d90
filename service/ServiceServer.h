// ServiceServer: the HTTP side of the service. POST init.php answers the start-up check, POST
// comment.php stores feedback; both live under /airwaveconsole/e/.
#pragma once

#include <memory>
#include <string>

#include "service/FeedbackStore.h"
#include "service/InitReply.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"

namespace httplib {
class Server;
}

namespace awc::service {

inline constexpr char kScriptDirectory[] = "/airwaveconsole/e/";

class ServiceServer {
 public:
  ServiceServer(const ServiceConfig& config, FeedbackStore& store, RequestLog& log);
  ~ServiceServer();
  ServiceServer(const ServiceServer&) = delete;
  ServiceServer& operator=(const ServiceServer&) = delete;

  // Binds the configured address and port and returns the port (the chosen one for port 0).
  // Throws std::runtime_error when the address cannot be bound.
  int Bind();
  // Serves on the bound socket until Stop; blocks the calling thread.
  void Run();
  // Any thread; Run returns soon after.
  void Stop();

 private:
  void Route();

  ServiceConfig config_;
  FeedbackStore& store_;
  RequestLog& log_;
  InitReplies replies_;
  std::unique_ptr<httplib::Server> http_;
};

}  // namespace awc::service
