#include "service/ServiceServer.h"

#include <httplib.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>
#include <utility>

#include "awc_build_config.h"
#include "service/BufferedHttp.h"
#include "service/FeedbackDecoder.h"
#include "service/FormFields.h"
#include "service/HealthProbe.h"

namespace awc::service {
namespace {

using Clock = std::chrono::steady_clock;

// What the handler of the current request did, for its log line. The logger runs on the worker
// thread that ran the handler, right after it, so a thread-local slot pairs them.
struct RequestNote {
  std::string text;
  std::size_t body_bytes = 0;  // handlers that read the body themselves leave the request's empty
  std::string client_address;  // the library knows it only once the request line has parsed
};
thread_local RequestNote request_note;

void Answer(httplib::Response& res, int status, const std::string& text, const std::string& note) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
  NoteOnCurrentRequest(note);
}

// Threads that own connections: a few are enough to keep up with the network, and nginx in front
// or wrk beside take cores too.
int LoopThreads() { return static_cast<int>(std::clamp(std::thread::hardware_concurrency() / 2, 1u, 4u)); }

// Health answers within a second, the time a load balancer's check is commonly given, whatever
// the database does.
constexpr std::chrono::milliseconds kHealthDeadline{800};

std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

}  // namespace

void NoteOnCurrentRequest(const std::string& text) {
  if (text.empty()) return;
  if (!request_note.text.empty()) request_note.text += "; ";
  request_note.text += text;
}

ServiceServer::ServiceServer(const ServiceConfig& config, FeedbackStore& store, RequestLog& log)
    : config_(config),
      store_(store),
      log_(log),
      replies_(std::make_shared<const InitReplies>(config.min_version, config.error_message, config.message,
                                                   awc::build::kKeyPhrase)),
      health_(store),
      http_(std::make_unique<BufferedHttpServer>()),
      connections_(
          ConnectionLimits{{.max_body_bytes = config.max_body_bytes},
                           config.max_connections,
                           std::chrono::milliseconds(config.request_timeout_ms)},
          LoopThreads(), config.threads, [this](const ClientRequest& request) { return Handle(request); },
          // Only init.php is known never to wait: it answers from memory. Health waits for its
          // probe, never for the queue of the database's scripts, which is what it reports on.
          [](const RequestFrame& frame) {
            const std::string path = PathOf(frame.target);
            if (path == std::string(kScriptDirectory) + "init.php") return Lane::Loop;
            return path == "/healthz" ? Lane::Apart : Lane::Workers;
          },
          [this](const Refusal& refusal) { LogRefusal(refusal); },
          [this](const std::string& line) { log_.WriteText(line); }) {
  Route();
}

ServiceServer::~ServiceServer() = default;

ServiceServer::BodyHandler ServiceServer::ReadingForm(FormHandler handle) {
  // Worker thread. The body is read here rather than by the library, whose own form reading
  // refuses bodies over 8 KiB.
  return [this, handle](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& read) {
    std::string body;
    bool too_large = false;
    const bool whole = read([&](const char* data, std::size_t length) {
      request_note.body_bytes += length;
      too_large = too_large || body.size() + length > config_.max_body_bytes;
      if (!too_large) body.append(data, length);
      return !too_large;
    });
    // A body whose announced length is over the limit is refused by the server before any of it
    // reaches the callback above; it leaves 413 in the answer for that.
    if (too_large || (!whole && res.status == 413)) return Answer(res, 413, "request body too large", "");
    handle(ParseFormFields(body), req, res);
  };
}

void ServiceServer::Route() {
  const std::string init = std::string(kScriptDirectory) + "init.php";
  const std::string comment = std::string(kScriptDirectory) + "comment.php";

  http_->Post(init,
              ReadingForm([this](const Fields& fields, const httplib::Request&, httplib::Response& res) {
                auto ver = fields.find("ver");
                if (ver == fields.end()) return Answer(res, 400, "missing field ver", "no ver");
                res.set_content(Replies()->For(ver->second), "application/octet-stream");
                NoteOnCurrentRequest("ver=" + ver->second);
              }));

  http_->Post(comment,
              ReadingForm([this](const Fields& fields, const httplib::Request& req, httplib::Response& res) {
                auto field = fields.find("comment");
                if (field == fields.end()) return Answer(res, 400, "missing field comment", "no comment");
                std::optional<FeedbackMessage> message;
                try {
                  message = DecodeFeedback(field->second);
                } catch (const std::exception& error) {  // a length or count out of range
                  return Answer(res, 400, "comment holds no message", error.what());
                }
                if (!message) return Answer(res, 400, "comment holds no message", "no map");
                try {
                  std::int64_t id = store_.Add(*message, req.remote_addr);
                  health_.NoteWrite("");
                  Answer(res, 200, "stored", "stored " + std::to_string(id));
                } catch (const StoreError& error) {
                  health_.NoteWrite(error.what());
                  Answer(res, 500, "could not store the message", error.what());
                }
              }));

  // Worker thread.
  auto post_only = [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "POST");
    Answer(res, 405, "use POST", "");
  };
  http_->Get(init, post_only);
  http_->Get(comment, post_only);

  // The connection loop's thread apart. For load balancers and service managers: this instance
  // can store feedback now.
  http_->Get("/healthz", [this](const httplib::Request&, httplib::Response& res) {
    res.set_header("Server", kServerName);  // what the launcher's readiness check looks for
    const std::string trouble = health_.Check(kHealthDeadline);
    if (trouble.empty()) return Answer(res, 200, "ok", "");
    Answer(res, 503, "database unavailable: " + trouble, trouble);
  });

  http_->set_payload_max_length(config_.max_body_bytes);
  http_->set_keep_alive_max_count(100);

  // Worker thread, after the handler (or after the library's own refusal, which comes before the
  // request knows its client).
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    RequestNote note = std::exchange(request_note, {});
    log_.Write({note.client_address, req.method.empty() ? "-" : req.method, req.path.empty() ? "-" : req.path,
                res.status, std::max(note.body_bytes, req.body.size()), res.body.size(),
                std::move(note.text)});
  });
}

HandledRequest ServiceServer::Handle(const ClientRequest& request) {
  last_request_ = Clock::now().time_since_epoch().count();
  request_note = {};
  request_note.client_address = request.address;
  BufferedExchange exchange(request.bytes, request.address, request.port);
  const bool close = http_->Serve(exchange, request.last_on_connection);
  return {exchange.TakeAnswer(), close};
}

void ServiceServer::LogRefusal(const Refusal& refusal) {
  last_request_ = Clock::now().time_since_epoch().count();
  const RequestFrame& frame = *refusal.frame;
  log_.Write({refusal.address, frame.method.empty() ? "-" : frame.method,
              frame.target.empty() ? "-" : frame.target, refusal.status, 0, refusal.answer_bytes,
              frame.reason.empty() ? "" : frame.reason});
}

std::shared_ptr<const InitReplies> ServiceServer::Replies() const {
  awc::MutexLock guard(replies_lock_);
  return replies_;
}

std::vector<std::string> ServiceServer::Reload(const ServiceConfig& config) {
  auto replies = std::make_shared<const InitReplies>(config.min_version, config.error_message, config.message,
                                                     awc::build::kKeyPhrase);
  {
    awc::MutexLock guard(replies_lock_);
    replies_ = std::move(replies);
  }
  std::vector<std::string> need_restart;
  auto compare = [&need_restart](bool differs, const char* name) {
    if (differs) need_restart.push_back(name);
  };
  compare(config.address != config_.address, "address");
  compare(config.port != config_.port, "port");
  compare(config.socket != config_.socket, "socket");
  compare(config.idle_exit_seconds != config_.idle_exit_seconds, "idle-exit");
  compare(config.database != config_.database, "database");
  compare(config.max_body_bytes != config_.max_body_bytes, "max-body");
  compare(config.threads != config_.threads, "threads");
  compare(config.max_connections != config_.max_connections, "max-connections");
  compare(config.request_timeout_ms != config_.request_timeout_ms, "request-timeout");
  return need_restart;
}

int ServiceServer::Bind() {
  if (const int handed_over = TakeActivatedSocket(); handed_over >= 0) {
    listens_on_ = "the socket systemd handed over";
    return connections_.Adopt(handed_over);
  }
  if (!config_.socket.empty()) {
    socket_file_ = std::make_unique<UnixSocketFile>(config_.socket);
    listens_on_ = "unix:" + config_.socket;
    return connections_.Adopt(socket_file_->ReleaseDescriptor());
  }
  const int port = connections_.Bind(config_.address, config_.port);
  listens_on_ = "http://" + config_.address + ":" + std::to_string(port);
  return port;
}

Clock::time_point ServiceServer::LastRequest() const { return Clock::time_point(Clock::duration(last_request_.load())); }

void ServiceServer::Run() { connections_.Run(); }

bool ServiceServer::IsRunning() const { return connections_.IsRunning(); }

void ServiceServer::Stop() { connections_.Stop(); }

}  // namespace awc::service
