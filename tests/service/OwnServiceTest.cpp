// The bundled service belongs to one user: the program's requests to its built-in address go to
// the service on the socket in the caller's runtime folder, so that each user's feedback lands in
// that user's own database, and neither another user's service nor a server on the built-in TCP
// address can answer in its place. Runs in a network of its own, which the built-in port needs.
#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "awc_build_config.h"
#include "data/TVTransferUnit.h"
#include "service/HealthProbe.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace awc::service::testing {
namespace {

namespace fs = std::filesystem;

// A runtime folder of one user's, as the session manager makes it.
struct RuntimeFolder {
  TempDir dir;
  RuntimeFolder() { fs::permissions(dir.path(), fs::perms::owner_all, fs::perm_options::replace); }
  std::string Socket() const { return (dir.path() / awc::build::kServiceSocket).string(); }
};

// The feedback window's POST to the built-in address, as the user whose runtime folder is runtime.
bool SendFeedback(const RuntimeFolder& runtime, const std::string& name) {
  setenv("XDG_RUNTIME_DIR", runtime.dir.path().c_str(), 1);
  TVTransfer transfer;
  std::string reply;
  transfer.Post(std::string(awc::build::kServiceUrl) + "comment.php",
                {"comment=" + SerializedMessage({name, "", "hello", "1.102"})}, reply);
  unsetenv("XDG_RUNTIME_DIR");
  return !reply.empty();
}

std::set<std::string> Names(FeedbackStore& store) {
  std::set<std::string> names;
  store.ForEach([&names](const StoredFeedback& row) { names.insert(row.message.name); });
  return names;
}

ServiceConfig OnSocket(const std::string& socket) {
  ServiceConfig config;
  config.socket = socket;
  return config;
}

class OwnServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (awc::build::kServiceSocket[0] == '\0') GTEST_SKIP() << "this build reaches its service over TCP";
  }
};

TEST_F(OwnServiceTest, EachUserReachesOwnServiceAndDatabase) {
  RuntimeFolder alice_runtime, bob_runtime;
  InProcessService alice(OnSocket(alice_runtime.Socket()));
  InProcessService bob(OnSocket(bob_runtime.Socket()));
  struct stat folder{};
  ASSERT_EQ(stat(fs::path(alice_runtime.Socket()).parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);

  EXPECT_TRUE(SendFeedback(alice_runtime, "alice"));
  EXPECT_TRUE(SendFeedback(bob_runtime, "bob"));
  EXPECT_EQ(Names(alice.Store()), std::set<std::string>{"alice"});
  EXPECT_EQ(Names(bob.Store()), std::set<std::string>{"bob"});
}

// A plain web server on the built-in TCP address, and one on the socket path of a user whose own
// service is not running: neither is asked in that service's place, and neither passes for it.
TEST_F(OwnServiceTest, AForeignServerCannotAnswerForTheService) {
  std::atomic<int> asked = 0;
  httplib::Server foreign;
  const auto answer = [&asked](const httplib::Request&, httplib::Response& res) {
    ++asked;
    res.set_content("ok\n", "text/plain");
  };
  foreign.Post(".*", answer);
  foreign.Get(".*", answer);
  ASSERT_TRUE(foreign.bind_to_port(awc::build::kServiceHost, awc::build::kServicePort));
  std::thread serving = awc_test::ListenInBackground(foreign);

  RuntimeFolder carol_runtime;
  EXPECT_FALSE(SendFeedback(carol_runtime, "carol"));
  EXPECT_EQ(asked, 0);
  EXPECT_FALSE(OwnServiceAnswers("", awc::build::kServiceHost, awc::build::kServicePort, std::chrono::seconds(2)));
  EXPECT_EQ(asked, 1);  // it was asked by the probe, and its "ok" did not count
  foreign.stop();
  serving.join();
}

// The readiness check's verdict on whole answers: only the service's own health answer counts.
TEST(HealthAnswerTest, OnlyTheServicesOwnAnswerCounts) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"HTTP/1.1 200 OK\r\nServer: awc-service\r\nContent-Length: 3\r\n\r\nok\n", true},
      {"HTTP/1.0 200 OK\r\nserver: AWC-SERVICE\r\n\r\n", true},
      {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nok\n", false},
      {"HTTP/1.1 404 Not Found\r\nServer: awc-service\r\n\r\n", false},
      {"HTTP/1.1 503 Service Unavailable\r\nServer: awc-service\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\nServer: nginx\r\nX-Server: awc-service\r\n\r\n", false},
      {"HTTP/1.1 200 OK\r\nServer: awc-service", false},
      {"", false},
  };
  for (const auto& [answer, counts] : cases) EXPECT_EQ(IsOwnHealthAnswer(answer), counts) << answer;
}

}  // namespace
}  // namespace awc::service::testing
