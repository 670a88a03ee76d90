#include "service/ServiceServer.h"

#include <httplib.h>
#include <sys/socket.h>

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <utility>

#include "awc_build_config.h"
#include "service/FeedbackDecoder.h"
#include "service/FormFields.h"

namespace awc::service {
namespace {

// What the handler of the current request did, for its log line. The logger runs on the worker
// thread that ran the handler, right after it, so a thread-local slot pairs them.
struct RequestNote {
  std::string text;
  std::size_t bodyBytes = 0;  // handlers that read the body themselves leave the request's empty
};
thread_local RequestNote requestNote;

void Answer(httplib::Response& res, int status, const std::string& text, const std::string& note) {
  res.status = status;
  res.set_content(text + "\n", "text/plain; charset=utf-8");
  NoteOnCurrentRequest(note);
}

}  // namespace

void NoteOnCurrentRequest(const std::string& text) {
  if (text.empty()) return;
  if (!requestNote.text.empty()) requestNote.text += "; ";
  requestNote.text += text;
}

ServiceServer::ServiceServer(const ServiceConfig& config, FeedbackStore& store, RequestLog& log)
    : config_(config),
      store_(store),
      log_(log),
      replies_(config.minVersion, config.errorMessage, config.message, awc::build::kKeyPhrase),
      http_(std::make_unique<httplib::Server>()) {
  Route();
}

ServiceServer::~ServiceServer() = default;

ServiceServer::BodyHandler ServiceServer::ReadingForm(FormHandler handle) {
  // Worker thread of the server. The body is read here rather than by the server, whose own form
  // reading refuses bodies over 8 KiB.
  return [this, handle](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& read) {
    std::string body;
    bool tooLarge = false;
    const bool whole = read([&](const char* data, std::size_t length) {
      requestNote.bodyBytes += length;
      tooLarge = tooLarge || body.size() + length > config_.maxBodyBytes;
      if (!tooLarge) body.append(data, length);
      return !tooLarge;
    });
    // A body whose announced length is over the limit is refused by the server before any of it
    // reaches the callback above; it leaves 413 in the answer for that.
    if (tooLarge || (!whole && res.status == 413)) return Answer(res, 413, "request body too large", "");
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
                res.set_content(replies_.For(ver->second), "application/octet-stream");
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
                  Answer(res, 200, "stored", "stored " + std::to_string(id));
                } catch (const StoreError& error) {
                  Answer(res, 500, "could not store the message", error.what());
                }
              }));

  // Worker thread of the server.
  auto postOnly = [](const httplib::Request&, httplib::Response& res) {
    res.set_header("Allow", "POST");
    Answer(res, 405, "use POST", "");
  };
  http_->Get(init, postOnly);
  http_->Get(comment, postOnly);

  // The library listens with a backlog of 5; a burst of clients beyond that gets connections
  // dropped. The options hook sees the listening socket (and only it) before it listens, so the
  // backlog is widened right after binding.
  http_->set_socket_options([this](socket_t sock) {
    httplib::default_socket_options(sock);
    listeningSocket_ = sock;
  });
  http_->set_payload_max_length(config_.maxBodyBytes);
  // Replies are small and sent in two writes (head, body); without this the second waits for the
  // client's delayed acknowledgement, some 40 ms.
  http_->set_tcp_nodelay(true);
  http_->set_keep_alive_max_count(100);
  int threads = config_.threads;
  http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };

  // Worker thread of the server, before routing: a request that ended without an answer (its client
  // gone) must not leave its note to the next one on this thread.
  http_->set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
    requestNote = {};
    return httplib::Server::HandlerResponse::Unhandled;
  });

  // Worker thread of the server, after the handler (or after the server's own refusal).
  http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
    RequestNote note = std::exchange(requestNote, {});
    log_.Write({req.remote_addr, req.method, req.path, res.status, std::max(note.bodyBytes, req.body.size()),
                res.body.size(), std::move(note.text)});
  });
}

int ServiceServer::Bind() {
  int port = config_.port == 0 ? http_->bind_to_any_port(config_.address)
                               : (http_->bind_to_port(config_.address, config_.port) ? config_.port : -1);
  if (port <= 0) {
    throw std::runtime_error("cannot listen on " + config_.address + ":" + std::to_string(config_.port));
  }
  ::listen(listeningSocket_, SOMAXCONN);
  return port;
}

void ServiceServer::Run() { http_->listen_after_bind(); }

bool ServiceServer::IsRunning() const { return http_->is_running(); }

void ServiceServer::Stop() { http_->stop(); }

}  // namespace awc::service
