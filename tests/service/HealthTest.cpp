// /healthz, and the service without its database.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "service/FeedbackStore.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/ServiceServer.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {
namespace {

// A database that has gone away: every call fails as a real one would.
class UnreachableStore final : public FeedbackStore {
 public:
  std::int64_t Add(const FeedbackMessage&, const std::string&) override {
    throw StoreError("connection lost");
  }
  void ForEach(const std::function<void(const StoredFeedback&)>&) override {
    throw StoreError("connection lost");
  }
  std::int64_t Count() override { throw StoreError("connection lost"); }
  std::string WriteProbe() override { return "connection lost"; }
};

TEST(HealthTest, HealthzAnswersOkWhileTheDatabaseAnswers) {
  InProcessService service;
  httplib::Client client("127.0.0.1", service.Port());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(health->body, "ok\n");
}

TEST(HealthTest, WithoutItsDatabaseTheServiceSaysSoAndStoresNothing) {
  ServiceConfig config;
  config.address = "127.0.0.1";
  config.port = 0;
  UnreachableStore store;
  std::FILE* logFile = std::tmpfile();
  RequestLog log(logFile);
  ServiceServer server(config, store, log);
  const int port = server.Bind();
  std::thread runner([&server] { server.Run(); });
  httplib::Client client("127.0.0.1", port);
  auto health = client.Get("/healthz");
  const auto posted = PostForm(port, kComment, CommentBody({"n", "e", "c", "1.102"}));
  const auto started = PostForm(port, kInit, "ver=1.102");
  server.Stop();
  runner.join();
  std::fclose(logFile);
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 503);
  EXPECT_EQ(posted.status, 500);
  EXPECT_EQ(started.status, 200);  // init.php needs no database
}

}  // namespace
}  // namespace awc::service::testing
