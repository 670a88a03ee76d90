// /healthz, and the service without its database.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "service/FeedbackStore.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/ServiceServer.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"
#include "tests/support/WaitUntil.h"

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
  const PostResult health = GetHealth(service.Port());
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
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
  const PostResult health = GetHealth(port);
  const auto posted = PostForm(port, kComment, CommentBody({"n", "e", "c", "1.102"}));
  const auto started = PostForm(port, kInit, "ver=1.102");
  server.Stop();
  runner.join();
  std::fclose(logFile);
  EXPECT_EQ(health.status, 503);
  EXPECT_EQ(health.body, "database unavailable: connection lost\n");
  EXPECT_EQ(posted.status, 500);
  EXPECT_EQ(started.status, 200);  // init.php needs no database
}

// Health answers within a second whatever the database does, and says so while it cannot take a
// write: here another process's connection holds the write lock and 40 posts wait for it.
TEST(HealthTest, HealthzSaysAtOnceThatAHeldWriteLockBlocksEveryPost) {
  if (OnPostgres()) GTEST_SKIP() << "the write lock held here is SQLite's";
  InProcessService service;
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(service.Database().c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::vector<std::thread> posts;
  std::vector<int> statuses(40);
  for (int& status : statuses) {
    posts.emplace_back([&service, &status] {
      status = PostForm(service.Port(), kComment, CommentBody({"n", "e", "waited", "1.102"}),
                        std::chrono::seconds(30))
                   .status;
    });
  }
  int status = 0;
  std::string body;
  auto slowest = std::chrono::milliseconds(0);
  const bool told = awc_test::WaitUntil([&] {
    const auto start = std::chrono::steady_clock::now();
    const PostResult health = GetHealth(service.Port());
    slowest = std::max(slowest, std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - start));
    status = health.status;
    body = health.body;
    return status == 503;
  });
  EXPECT_TRUE(told);
  EXPECT_LT(slowest, std::chrono::seconds(1));
  EXPECT_NE(body.find("write lock"), std::string::npos) << body;
  // Once the lock is let go the posts waiting for it are stored, and health is itself again.
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  for (auto& post : posts) post.join();
  for (int posted : statuses) EXPECT_EQ(posted, 200);
  const PostResult again = GetHealth(service.Port());
  EXPECT_EQ(again.status, 200);
  EXPECT_EQ(again.body, "ok\n");
}

}  // namespace
}  // namespace awc::service::testing
