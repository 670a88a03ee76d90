// ServiceConfig: how awc-service is set up, from an optional config file and command-line options.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace awc::service {

// A bad option, a bad config line or an unreadable config file; the text says which.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class ServiceMode { Serve, ListFeedback, WaitReady, Help };

struct ServiceConfig {
  ServiceMode mode = ServiceMode::Serve;
  std::string address;  // 127.0.0.1 unless set
  int port = 0;         // the program's built-in service port unless set; 0 picks a free port
  // A Unix socket to listen on instead of address:port. Unless address, port or socket is set, the
  // socket where the program looks for its bundled service, when the build reaches it that way.
  std::string socket;
  bool tcp_chosen = false;  // address or port was set, by the config file or an option
  // Seconds without a request after which the service stops (a socket-activated service, which
  // systemd starts again on the next connection); 0 serves until stopped.
  int idle_exit_seconds = 0;
  std::string database = "feedback.sqlite";
  // Clients reporting an older version are refused; empty refuses none.
  std::string min_version;
  std::string error_message =
      "This version of AirwaveConsole is no longer supported. Please install the latest version.";
  // Shown to every client that is not refused; empty shows nothing.
  std::string message;
  std::size_t max_body_bytes = 64 * 1024;
  int threads = 16;
  // Open connections at most; further clients are answered 503.
  int max_connections = 1024;
  // How long a request may take to arrive whole, from its first byte; it is answered 408 after.
  int request_timeout_ms = 10000;
  int wait_seconds = 10;  // how long --wait-ready waits

  ServiceConfig();
};

// Reads "key = value" lines; blank lines and lines starting with "#" are skipped. The keys are the
// long option names without "--".
void ApplyConfigFile(ServiceConfig& config, const std::string& path);
// The same for the text of a config file; origin names it in the errors ("origin:line: ...").
void ApplyConfigText(ServiceConfig& config, const std::string& text, const std::string& origin);
// Options override the config file (--config FILE), wherever they stand on the command line.
ServiceConfig ParseCommandLine(const std::vector<std::string>& args);
std::string UsageText();

}  // namespace awc::service
