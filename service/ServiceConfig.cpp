#include "service/ServiceConfig.h"

#include <charconv>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "awc_build_config.h"
#include "data/ServiceSocket.h"
#include "service/VersionCompare.h"

namespace awc::service {
namespace {

// The number must fill the whole text: "80x" leaves a rest, and a value too big for long long sets
// error. The callers cast the result to a narrower type, so the high they pass must fit that type.
long long ParseNumber(const std::string& key, const std::string& text, long long low, long long high) {
  long long value = 0;
  const char* end = text.data() + text.size();
  auto [rest, error] = std::from_chars(text.data(), end, value);
  if (text.empty() || error != std::errc() || rest != end || value < low || value > high) {
    throw ConfigError(key + ": expected a whole number from " + std::to_string(low) + " to " +
                      std::to_string(high) + ", got \"" + text + "\"");
  }
  return value;
}

using Setter = std::function<void(ServiceConfig&, const std::string& key, const std::string& value)>;

const std::map<std::string, Setter>& Setters() {
  static const std::map<std::string, Setter> setters = {
      {"address",
       [](ServiceConfig& c, const std::string&, const std::string& v) {
         c.address = v;
         c.tcp_chosen = true;
       }},
      {"port",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.port = static_cast<int>(ParseNumber(k, v, 0, 65535));
         c.tcp_chosen = true;
       }},
      {"socket",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         if (v.empty()) throw ConfigError(k + ": the path is empty");
         c.socket = v;
       }},
      {"idle-exit",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.idle_exit_seconds = static_cast<int>(ParseNumber(k, v, 0, 86400));
       }},
      {"database",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         if (v.empty()) throw ConfigError(k + ": the path is empty");
         c.database = v;
       }},
      {"min-version",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         if (!v.empty() && !IsDottedVersion(v)) {
           throw ConfigError(k + ": expected digits and dots such as 1.102, got \"" + v + "\"");
         }
         c.min_version = v;
       }},
      {"error-message",
       [](ServiceConfig& c, const std::string&, const std::string& v) { c.error_message = v; }},
      {"message", [](ServiceConfig& c, const std::string&, const std::string& v) { c.message = v; }},
      {"max-body",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.max_body_bytes = static_cast<std::size_t>(ParseNumber(k, v, 1, 16 * 1024 * 1024));
       }},
      {"threads", [](ServiceConfig& c, const std::string& k,
                     const std::string& v) { c.threads = static_cast<int>(ParseNumber(k, v, 1, 1024)); }},
      {"max-connections",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.max_connections = static_cast<int>(ParseNumber(k, v, 1, 65536));
       }},
      {"request-timeout",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.request_timeout_ms = static_cast<int>(ParseNumber(k, v, 1, 3600)) * 1000;
       }},
      {"wait-seconds",
       [](ServiceConfig& c, const std::string& k, const std::string& v) {
         c.wait_seconds = static_cast<int>(ParseNumber(k, v, 0, 3600));
       }},
  };
  return setters;
}

void Apply(ServiceConfig& config, const std::string& key, const std::string& value) {
  auto setter = Setters().find(key);
  if (setter == Setters().end()) throw ConfigError("unknown setting \"" + key + "\"");
  setter->second(config, key, value);
}

std::string Trim(const std::string& text) {
  // The carriage return is included because getline removes only the newline, so files with CRLF
  // line ends read the same.
  const char* blanks = " \t\r";
  auto first = text.find_first_not_of(blanks);
  // A text of nothing but blanks has no first character to keep, and substr would throw on npos.
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

}  // namespace

// Only these two defaults come from the build configuration; the others are the member
// initialisers.
ServiceConfig::ServiceConfig() : address(awc::build::kServiceHost), port(awc::build::kServicePort) {}

void ApplyConfigFile(ServiceConfig& config, const std::string& path) {
  std::ifstream file(path);
  if (!file) throw ConfigError("cannot read config file " + path);
  std::stringstream text;
  text << file.rdbuf();
  ApplyConfigText(config, text.str(), path);
}

void ApplyConfigText(ServiceConfig& config, const std::string& text, const std::string& origin) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 1; std::getline(lines, line); ++number) {
    line = Trim(line);
    // A "#" counts only as the first character after trimming, so "message = see #5" keeps its
    // "#5".
    if (line.empty() || line.front() == '#') continue;
    // Splits at the first "=", so a value may hold more of them, as a database address ending in
    // "?a=b" does.
    auto equals = line.find('=');
    if (equals == std::string::npos) {
      throw ConfigError(origin + ":" + std::to_string(number) + ": expected key = value");
    }
    try {
      Apply(config, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
    } catch (const ConfigError& error) {
      // Puts the place before the setter's own text, as in "awc.conf:3: port: expected a whole
      // number ...".
      throw ConfigError(origin + ":" + std::to_string(number) + ": " + error.what());
    }
  }
}

ServiceConfig ParseCommandLine(const std::vector<std::string>& args) {
  ServiceConfig config;
  std::vector<std::pair<std::string, std::string>> settings;
  std::string config_path;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--list") {
      config.mode = ServiceMode::ListFeedback;
    } else if (arg == "--wait-ready") {
      config.mode = ServiceMode::WaitReady;
    } else if (arg == "--help" || arg == "-h") {
      config.mode = ServiceMode::Help;
    } else if (arg.starts_with("--")) {
      std::string key = arg.substr(2);
      std::string value;
      if (auto equals = key.find('='); equals != std::string::npos) {
        value = key.substr(equals + 1);
        key.resize(equals);
      } else if (i + 1 < args.size()) {
        value = args[++i];
      } else {
        throw ConfigError("--" + key + " needs a value");
      }
      if (key == "config") {
        config_path = value;
      } else {
        if (!Setters().contains(key)) throw ConfigError("unknown option --" + key);
        settings.emplace_back(key, value);
      }
    } else {
      throw ConfigError("unexpected argument \"" + arg + "\"");
    }
  }
  if (!config_path.empty()) ApplyConfigFile(config, config_path);
  for (const auto& [key, value] : settings) Apply(config, key, value);
  const bool listens = config.mode == ServiceMode::Serve || config.mode == ServiceMode::WaitReady;
  if (listens && config.socket.empty() && !config.tcp_chosen && awc::build::kServiceSocket[0] != '\0') {
    config.socket = BundledServiceSocket();
    if (config.socket.empty()) {
      throw ConfigError("XDG_RUNTIME_DIR is not set, so the bundled service's socket has no place: give "
                        "--socket PATH, or --port N to listen on TCP");
    }
  }
  return config;
}

std::string UsageText() {
  return "Usage: awc-service [--config FILE] [options]          serve init.php and comment.php\n"
         "       awc-service --list [--database PATH]          print the stored feedback\n"
         "       awc-service --wait-ready [--socket PATH | --address A --port N]  wait until it answers\n"
         "Options (also config file keys, as key = value):\n"
         "  --socket PATH        listen on the Unix socket PATH (default, unless --address or --port\n"
         "                       is given: " +
         std::string(awc::build::kServiceSocket[0] != '\0'
                         ? std::string("$XDG_RUNTIME_DIR/") + awc::build::kServiceSocket
                         : std::string("none, TCP")) +
         ")\n"
         "  --address A          listening address (default 127.0.0.1)\n"
         "  --port N             listening port (default " +
         std::to_string(awc::build::kServicePort) +
         "; 0 picks a free one)\n"
         "  --idle-exit S        stop after S seconds without a request (default 0: never)\n"
         "  --database DB        SQLite file for feedback (default feedback.sqlite), or a PostgreSQL\n"
         "                       address postgresql://user@host/database?...\n"
         "  --min-version V      refuse clients older than V (default: refuse none)\n"
         "  --error-message T    text shown to refused clients\n"
         "  --message T          text shown to every other client at start (default: none)\n"
         "  --max-body BYTES     largest request body accepted (default 65536)\n"
         "  --threads N          worker threads (default 16)\n"
         "  --max-connections N  open connections at most; more are answered 503 (default 1024)\n"
         "  --request-timeout S  seconds a request may take to arrive whole (default 10)\n"
         "  --wait-seconds S     how long --wait-ready waits (default 10)\n";
}

}  // namespace awc::service
