// comment.php in-process: messages stored exactly as sent, bad input and bodies over the limit
// refused, and no message lost under load.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "service/FeedbackStore.h"
#include "service/ServiceConfig.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"
#include "tests/support/WaitUntil.h"

namespace awc::service::testing {
namespace {

std::string Repeated(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

std::vector<StoredFeedback> AllRows(FeedbackStore& store) {
  std::vector<StoredFeedback> rows;
  store.ForEach([&rows](const StoredFeedback& row) { rows.push_back(row); });
  return rows;
}

TEST(CommentScriptTest, StoresEachMessageExactlyAsSent) {
  InProcessService service;
  const FeedbackMessage messages[] = {
      {"guest", "", "Hi", "1.102"},
      {"a;b&c=d", "x@y.example", "line one\r\nline two", "1.102"},
      {"J\xc3\xbcrgen \xc3\x86r\xc3\xb8", "\xc3\xbc@example.org", "\xd0\x9f\xd1\x80\xd0\xb8 \xe4\xb8\x96",
       "1.102"},
      {"x'); DROP TABLE feedback; --", "\" OR 1=1 --", "%00\\0'\"", "1.102'"},
      {"", "", "", ""},
      {"long", "", std::string(20000, 'x'), "1.102"},  // form bodies well over 8 KiB
  };
  for (const FeedbackMessage& m : messages) {
    auto reply = PostForm(service.Port(), kComment, CommentBody(m));
    EXPECT_EQ(reply.status, 200) << m.name << ": " << reply.body;
  }
  auto rows = AllRows(service.Store());
  ASSERT_EQ(rows.size(), std::size(messages));
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].message.name, messages[i].name);
    EXPECT_EQ(rows[i].message.email, messages[i].email);
    EXPECT_EQ(rows[i].message.comment, messages[i].comment);
    EXPECT_EQ(rows[i].message.ver, messages[i].ver);
    EXPECT_EQ(rows[i].remote_address, "127.0.0.1");
    EXPECT_EQ(rows[i].received_at.size(), 24u) << rows[i].received_at;  // 2026-12-20T23:09:26.715Z
  }
}

TEST(CommentScriptTest, BadInputGets4xxAndStoresNothing) {
  QuietMessages quiet;
  InProcessService service;
  const std::pair<const char*, std::string> cases[] = {
      {"no field", "name=guest&ver=1.102"},
      {"empty body", ""},
      {"empty field", "comment="},
      {"no header", "comment=abc"},
      {"empty map", "comment=a%3A0%3B"},
      {"key first", "comment=k%3A4%3Bname%3Bs%3A5%3Bguest%3B"},
      {"string first", "comment=s%3A2%3BHi%3B"},
      {"count beyond int", "comment=a%3A99999999999%3B"},
      {"over 64 KiB", "comment=" + std::string(64 * 1024, 'a')},
      {"none of the fields", "comment=" + testing::FormEncode("a:2;k:5;other;s:1;x;k:4;Name;s:1;y;")},
      {"only a nested map", "comment=" + testing::FormEncode("a:1;k:4;name;a:1;k:4;name;s:1;x;")},
      {"nested 3000 deep", "comment=" + testing::FormEncode(Repeated("a:1;k:1;x;", 3000))},
  };
  for (const auto& [what, body] : cases) {
    int status = PostForm(service.Port(), kComment, body).status;
    EXPECT_GE(status, 400) << what;
    EXPECT_LT(status, 500) << what;
  }
  EXPECT_EQ(service.Store().Count(), 0);
  // Still serving, and every request has its one log line.
  EXPECT_EQ(PostForm(service.Port(), kComment, CommentBody({"n", "e", "c", "1.102"})).status, 200);
  // A request's line is written after its answer has gone out, so the last one may lag behind.
  const long expectedLines = static_cast<long>(std::size(cases) + 1);
  std::string log;
  const auto lines = [&] {
    log = service.LogText();
    return std::count(log.begin(), log.end(), '\n');
  };
  EXPECT_TRUE(awc_test::WaitUntil([&] { return lines() >= expectedLines; })) << log;
  EXPECT_EQ(lines(), expectedLines) << log;
}

// A body of exactly the limit is read; one byte more is refused as too large, whether the client
// gives its length first or sends it in chunks.
TEST(CommentScriptTest, ReadsABodyOfTheLimitAndRefusesOneByteMoreAsTooLarge) {
  constexpr std::size_t kLimit = 4096;
  ServiceConfig config;
  config.max_body_bytes = kLimit;
  InProcessService service(config);
  const std::string message = CommentBody({"n", "e", "c", "1.102"});
  struct Case {
    const char* what;
    std::size_t size;
    bool chunked;
    int status;
  };
  const Case cases[] = {
      {"the limit", kLimit, false, 200},
      {"one byte over", kLimit + 1, false, 413},
      // A body sent in chunks announces no length: it is refused before it is read, whatever its size.
      {"the limit in chunks", kLimit, true, 411},
      {"one byte over in chunks", kLimit + 1, true, 411},
  };
  for (const Case& c : cases) {
    const std::string body = message + "&pad=" + std::string(c.size - message.size() - 5, 'p');
    ASSERT_EQ(body.size(), c.size);
    httplib::Client client("127.0.0.1", service.Port());
    const auto sendInChunks = [&body](std::size_t offset, httplib::DataSink& sink) {
      if (offset == body.size()) {
        sink.done();
        return true;
      }
      return sink.write(body.data() + offset, std::min<std::size_t>(1000, body.size() - offset));
    };
    const auto result = c.chunked ? client.Post(kComment, sendInChunks, "application/x-www-form-urlencoded")
                                  : client.Post(kComment, body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(result) << c.what << ": " << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status) << c.what;
  }
  EXPECT_EQ(service.Store().Count(), 1);
}

TEST(CommentScriptTest, DeepNestingWithinTheBodyLimitDoesNotBringTheServiceDown) {
  QuietMessages quiet;
  InProcessService service;
  std::string nested;
  while (nested.size() < 64 * 1024 - 100) nested += "a:1;k:1;x;";
  int status = PostForm(service.Port(), kComment, "comment=" + nested).status;
  EXPECT_EQ(status, 400);
  EXPECT_EQ(PostForm(service.Port(), kInit, "ver=1.102").status, 200);
}

TEST(CommentScriptTest, StoresAllOf2000MessagesFrom20ConcurrentClients) {
  constexpr int kClients = 20;
  constexpr int kPerClient = 100;
  InProcessService service;
  std::atomic<int> answeredOk = 0;
  std::mutex failuresMutex;
  std::vector<std::string> failures;
  std::vector<std::thread> clients;
  for (int c = 0; c < kClients; ++c) {
    clients.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", service.Port());
      // Every commit waits for the disk; on a loaded machine 20 queued writers can take longer than
      // the client's default 5 s. What this test counts is lost messages, not slow ones.
      client.set_read_timeout(60, 0);
      for (int i = 0; i < kPerClient; ++i) {
        std::string name = std::to_string(c) + "-" + std::to_string(i);
        auto result = client.Post(kComment, CommentBody({name, "e", "load", "1.102"}),
                                  "application/x-www-form-urlencoded");
        if (result && result->status == 200) {
          ++answeredOk;
        } else {
          std::lock_guard lock(failuresMutex);
          failures.push_back(result ? "status " + std::to_string(result->status)
                                    : httplib::to_string(result.error()));
        }
      }
    });
  }
  for (auto& client : clients) client.join();
  EXPECT_EQ(answeredOk, kClients * kPerClient) << ::testing::PrintToString(failures);
  std::set<std::string> names;
  for (const auto& row : AllRows(service.Store())) names.insert(row.message.name);
  EXPECT_EQ(names.size(), static_cast<std::size_t>(kClients * kPerClient));
}

}  // namespace
}  // namespace awc::service::testing
