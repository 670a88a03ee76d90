// The service's settings: its defaults, the command line over the config file, and bad settings
// refused with their name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "awc_build_config.h"
#include "service/DatabaseAddress.h"
#include "service/ServiceConfig.h"

namespace awc::service {
namespace {

// The service listens where the program looks: on the build's socket in the runtime folder,
// unless an address or port (option or config file) or a socket of its own is given.
TEST(ServiceConfigTest, ListensOnTheBundledSocketUnlessTcpOrASocketIsChosen) {
  const std::string file = ::testing::TempDir() + "awc-service-listener.conf";
  // The temporary stream closes at the end of this statement, so the text is on disk before
  // ParseCommandLine reads the file.
  std::ofstream(file) << "address = 0.0.0.0\n";
  const std::string bundled = std::string("/run/user/7/") + awc::build::kServiceSocket;
  struct Case {
    std::vector<std::string> args;
    std::string socket;
  };
  // A TCP setting alone empties the socket, whether it comes from an option or from the file,
  // while an explicit --socket stays in force beside --port. In a build without a bundled socket
  // the first row expects an empty path too.
  const std::vector<Case> cases = {
      {{}, awc::build::kServiceSocket[0] != '\0' ? bundled : ""},
      {{"--port", "9000"}, ""},
      {{"--config", file}, ""},
      {{"--port", "9000", "--socket", "/tmp/own.sock"}, "/tmp/own.sock"},
  };
  setenv("XDG_RUNTIME_DIR", "/run/user/7", 1);
  for (const Case& c : cases) EXPECT_EQ(ParseCommandLine(c.args).socket, c.socket) << c.args.size();
  unsetenv("XDG_RUNTIME_DIR");
  // With the variable unset there is no folder to put the bundled socket in, so the plain command
  // line is an error. Choosing a port removes that need, as the last check shows.
  if (awc::build::kServiceSocket[0] != '\0') {
    EXPECT_THROW(ParseCommandLine({}), ConfigError);
  }
  EXPECT_TRUE(ParseCommandLine({"--port", "9000"}).socket.empty());
}

TEST(ServiceConfigTest, DefaultsServeTheProgramsBuiltInAddress) {
  // Naming a socket keeps this test independent of XDG_RUNTIME_DIR; address and port still show
  // their defaults.
  ServiceConfig config = ParseCommandLine({"--socket", "/tmp/own.sock"});
  EXPECT_EQ(config.mode, ServiceMode::Serve);
  EXPECT_EQ(config.address, "127.0.0.1");
  EXPECT_EQ(config.port, awc::build::kServicePort);
  EXPECT_EQ(config.max_body_bytes, 64u * 1024u);
  EXPECT_TRUE(config.min_version.empty());
  EXPECT_TRUE(config.message.empty());
}

TEST(ServiceConfigTest, OptionsOverrideTheConfigFileWhereverTheyStand) {
  std::string path = ::testing::TempDir() + "awc-service-test.conf";
  // Covers what the file format tolerates: a comment, an empty line, and blanks around key and
  // value or none. The message keeps its second "=", since a line is split at the first.
  std::ofstream(path) << "# service settings\n\n port = 9000 \nmin-version=1.102\nmessage = Hello = all\n"
                         "database = /tmp/from-file.sqlite\n";
  // --port stands before --config and still wins, 9001 over the file's 9000, so the file cannot
  // simply be applied when its option is reached. The address is given in the one-argument form
  // with "=".
  ServiceConfig config = ParseCommandLine({"--port", "9001", "--config", path, "--address=0.0.0.0"});
  EXPECT_EQ(config.port, 9001);
  EXPECT_EQ(config.address, "0.0.0.0");
  EXPECT_EQ(config.min_version, "1.102");
  EXPECT_EQ(config.message, "Hello = all");
  EXPECT_EQ(config.database, "/tmp/from-file.sqlite");
  EXPECT_EQ(ParseCommandLine({"--list", "--database", "x.db"}).mode, ServiceMode::ListFeedback);
}

// A PostgreSQL address holds "=" and "?" of its own; only the first "=" of a line separates.
TEST(ServiceConfigTest, TakesAPostgresAddressFromTheConfigText) {
  ServiceConfig config;
  ApplyConfigText(config, "database = postgresql:///feedback?host=/run/postgresql&user=awc\n",
                  "service.conf");
  EXPECT_EQ(config.database, "postgresql:///feedback?host=/run/postgresql&user=awc");
  EXPECT_TRUE(IsPostgresAddress(config.database));
}

TEST(ServiceConfigTest, RejectsBadSettingsWithTheirName) {
  std::string badFile = ::testing::TempDir() + "awc-service-bad.conf";
  std::ofstream(badFile) << "port 80\n";
  // Each expected text need only occur somewhere in the error. 70000 is above the highest port,
  // 65535, and "80x" must not pass as 80; the bad file has no "=" on its first line, hence ":1:".
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--port", "70000"}, "port"},
      {{"--port", "80x"}, "port"},
      {{"--port"}, "--port needs a value"},
      {{"--colour", "red"}, "unknown option --colour"},
      {{"serve"}, "unexpected argument"},
      {{"--min-version", "1.x"}, "min-version"},
      {{"--max-body", "0"}, "max-body"},
      {{"--config", "/nonexistent/awc.conf"}, "cannot read config file"},
      {{"--config", badFile}, ":1: expected key = value"},
  };
  for (const auto& [args, expected] : cases) {
    try {
      ParseCommandLine(args);
      // Reached only when nothing was thrown. An exception of another type is not caught here and
      // fails the test as well.
      ADD_FAILURE() << "accepted " << args.front();
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
}

}  // namespace
}  // namespace awc::service
