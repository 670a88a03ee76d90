// awc-service: serves init.php and comment.php, lists stored feedback, or waits for a running service.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/dialogs/PlatformDialogs.h"
#include "service/DatabaseAddress.h"
#include "service/FeedbackListing.h"
#include "service/FeedbackStoreFactory.h"
#include "service/HealthProbe.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/ServiceServer.h"

namespace {

using namespace awc::service;

// SIGHUP: the configuration is read again as at start (config file and options) and its reply
// settings take effect; a configuration that no longer reads leaves everything as it was.
void Reload(ServiceServer& server, RequestLog& log, const std::vector<std::string>& args) {
  try {
    const std::vector<std::string> need_restart = server.Reload(ParseCommandLine(args));
    std::string line = "reloaded the configuration on SIGHUP";
    if (!need_restart.empty()) {
      line += "; unchanged until a restart:";
      for (const std::string& name : need_restart) line += " " + name;
    }
    log.WriteText(line);
  } catch (const ConfigError& error) {
    log.WriteText(std::string("configuration not reloaded on SIGHUP, keeping the previous one: ") +
                  error.what());
  }
}

int Serve(const ServiceConfig& config, const std::vector<std::string>& args) {
  // SIGINT, SIGTERM and SIGHUP are taken by one thread of ours (sigwait) rather than by a handler,
  // so that stopping and reloading happen in ordinary code. Blocked before any worker thread starts.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  RaiseOpenFileLimit();
  std::unique_ptr<FeedbackStore> store = OpenFeedbackStore(config.database, config.threads);
  RequestLog log(stderr);
  // The serialized-text reader reports malformed headers as message boxes; here they join the log
  // line of the request being read. Worker thread of the server.
  platform::SetMessageSink(
      [](platform::MessageBoxKind, const std::string& text) { NoteOnCurrentRequest("reader: " + text); });
  ServiceServer server(config, *store, log);
  server.Bind();
  log.WriteText("awc-service listening on " + server.ListensOn() + kScriptDirectory + " database " +
                DatabaseForLog(config.database));

  // Runs on its own thread, waiting for signals until one says stop, and with --idle-exit looking
  // every second whether the service has been idle long enough to stop.
  std::thread stopper([&server, &log, &args, &config, signals] {
    const timespec second{1, 0};
    const auto idle_limit = std::chrono::seconds(config.idle_exit_seconds);
    while (true) {
      const int signal = config.idle_exit_seconds > 0 ? sigtimedwait(&signals, nullptr, &second)
                                                      : sigwaitinfo(&signals, nullptr);
      if (signal == SIGHUP) {
        Reload(server, log, args);
      } else if (signal == SIGINT || signal == SIGTERM) {
        log.WriteText(std::string("stopping on ") + (signal == SIGINT ? "SIGINT" : "SIGTERM"));
        break;
      } else if (config.idle_exit_seconds > 0 && std::chrono::steady_clock::now() - server.LastRequest() >= idle_limit) {
        log.WriteText("stopping after " + std::to_string(config.idle_exit_seconds) + " s without a request");
        break;
      }
    }
    server.Stop();
  });
  server.Run();
  pthread_kill(stopper.native_handle(), SIGTERM);  // lets the stopper return if Run ended by itself
  stopper.join();
  return 0;
}

int ListFeedback(const ServiceConfig& config) {
  if (!IsPostgresAddress(config.database) && !std::filesystem::exists(config.database)) {
    std::fprintf(stderr, "awc-service: no database at %s\n", config.database.c_str());
    return 1;
  }
  std::unique_ptr<FeedbackStore> store = OpenFeedbackStore(config.database);
  std::printf("%s\n", FeedbackListingHeader().c_str());
  store->ForEach([](const StoredFeedback& row) { std::printf("%s\n", FormatFeedbackLine(row).c_str()); });
  return 0;
}

int WaitReady(const ServiceConfig& config) {
  std::string host = config.address == "0.0.0.0" ? "127.0.0.1" : config.address;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(config.wait_seconds);
  while (true) {
    if (OwnServiceAnswers(config.socket, host, config.port, std::chrono::milliseconds(1000))) return 0;
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const std::string where = config.socket.empty() ? host + ":" + std::to_string(config.port) : config.socket;
  std::fprintf(stderr, "awc-service: the service does not answer on %s\n", where.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    ServiceConfig config = ParseCommandLine(args);
    switch (config.mode) {
      case ServiceMode::Serve:
        return Serve(config, args);
      case ServiceMode::ListFeedback:
        return ListFeedback(config);
      case ServiceMode::WaitReady:
        return WaitReady(config);
      case ServiceMode::Help:
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
  } catch (const ConfigError& error) {
    std::fprintf(stderr, "awc-service: %s\n%s", error.what(), UsageText().c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "awc-service: %s\n", error.what());
    return 1;
  }
  return 0;
}
