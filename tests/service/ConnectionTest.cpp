// Broken and hostile clients on raw connections: requests no client of the service sends, requests
// sent ahead, slow and trickling clients, and more clients than the service takes.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "service/ConnectionLoop.h"
#include "service/ServiceConfig.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {
namespace {

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string HeadOf(const std::string& path, const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST(ConnectionTest, RequestsNoClientOfTheServiceSendsAreAnsweredAndStoreNothing) {
  QuietMessages quiet;
  InProcessService service;
  const std::string body = CommentBody({"n", "e", "c", "1.102"});
  const std::string length =
      "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(body.size()) +
      "\r\n";
  std::string manyLines;
  for (int i = 0; i < 200; ++i) manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
  std::string manyLongLines;
  for (int i = 0; i < 5000; ++i) manyLongLines += "X-Long: " + std::string(1024, 'a') + "\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* status;
  };
  const Case cases[] = {
      {"200 header lines", HeadOf(kComment, manyLines), "HTTP/1.1 431 "},
      {"5,000 header lines of 1 KB", HeadOf(kComment, manyLongLines), "HTTP/1.1 431 "},
      {"one line over 16 KiB", HeadOf(kComment, "X-Big: " + std::string(17000, 'b') + "\r\n"),
       "HTTP/1.1 431 "},
      {"length over the body limit, body not sent", HeadOf(kComment, "Content-Length: 70000\r\n"),
       "HTTP/1.1 413 "},
      {"no length, then half-closed", HeadOf(kComment, "") + body, "HTTP/1.1 411 "},
      {"chunked", HeadOf(kComment, "Transfer-Encoding: chunked\r\n") + "5\r\nab=cd\r\n0\r\n\r\n",
       "HTTP/1.1 411 "},
      {"two lengths", HeadOf(kComment, "Content-Length: 5\r\nContent-Length: 6\r\n") + "ab=cd",
       "HTTP/1.1 400 "},
      {"body cut short", HeadOf(kComment, "Content-Length: 1000\r\n") + body, "HTTP/1.1 400 "},
      {"no request line", "GARBAGE\r\n\r\n", "HTTP/1.1 400 "},
      // Whole posts the handler would store, but for a head that RFC 9112 has a server refuse.
      {"a blank before a colon", HeadOf(kComment, length + "X-A : a\r\n") + body, "HTTP/1.1 400 "},
      {"a folded line", HeadOf(kComment, length + "X-A: a\r\n b\r\n") + body, "HTTP/1.1 400 "},
      {"a bare CR", HeadOf(kComment, length + "X-A: a\rb\r\n") + body, "HTTP/1.1 400 "},
      {"a NUL", HeadOf(kComment, length + std::string("X-A: a\0b\r\n", 9)) + body, "HTTP/1.1 400 "},
  };
  for (const Case& c : cases) {
    RawConnection connection(service.Port());
    connection.Send(c.bytes);  // may fail part-way: the service stops reading a refused request
    connection.ShutdownWrite();
    const std::string answer = connection.ReceiveUntilClosed();
    EXPECT_TRUE(answer.starts_with(c.status)) << c.what << ": " << StatusLine(answer);
    EXPECT_TRUE(connection.Closed()) << c.what;
  }
  EXPECT_EQ(service.Store().Count(), 0);
  // Each refusal has its log line, with the client's address.
  std::istringstream log(service.LogText());
  int lines = 0;
  for (std::string line; std::getline(log, line); ++lines) {
    EXPECT_NE(line.find(" 127.0.0.1 "), std::string::npos) << line;
  }
  EXPECT_EQ(lines, static_cast<int>(std::size(cases)));
}

TEST(ConnectionTest, AnswersRequestsSentAheadAndThoseWaitingForContinue) {
  InProcessService service;
  const std::string body = CommentBody({"ahead", "", "c", "1.102"});
  const std::string post =
      HeadOf(kComment, "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                           std::to_string(body.size()) + "\r\n") +
      body;
  {
    RawConnection connection(service.Port());
    connection.Send(post + post);
    connection.ShutdownWrite();
    const std::string answers = connection.ReceiveUntilClosed();
    std::size_t found = 0;
    int count = 0;
    while ((found = answers.find("HTTP/1.1 200 ", found)) != std::string::npos) ++count, ++found;
    EXPECT_EQ(count, 2) << answers;
  }
  {
    RawConnection connection(service.Port());
    connection.Send(
        HeadOf(kComment, "Expect: 100-continue\r\nContent-Length: " + std::to_string(body.size()) + "\r\n"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connection.Received().find("\r\n\r\n") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      connection.Receive(std::chrono::milliseconds(100));
    }
    EXPECT_EQ(connection.Received(), "HTTP/1.1 100 Continue\r\n\r\n");
    connection.Send(body);
    connection.ShutdownWrite();
    const std::string answer = connection.ReceiveUntilClosed();
    EXPECT_EQ(StatusLine(answer.substr(std::string("HTTP/1.1 100 Continue\r\n\r\n").size())),
              "HTTP/1.1 200 OK");
    EXPECT_EQ(answer.find("100 Continue", 10), std::string::npos) << "sent twice: " << answer;
  }
  EXPECT_EQ(service.Store().Count(), 3);
}

// Slow clients cost the service a buffer each, never a worker: a real post is answered at once
// while more of them than there are workers sit in the middle of their heads.
TEST(ConnectionTest, ClientsStuckInTheirHeadsHoldNoWorker) {
  ServiceConfig config;
  config.threads = 2;
  config.request_timeout_ms = 3000;
  InProcessService service(config);
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 32; ++i) {
    slow.push_back(std::make_unique<RawConnection>(service.Port()));
    slow.back()->Send("POST " + kComment + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
  }
  // Under the 3 s the slow clients are given, and under the library's 5 s read time-out that held a
  // worker for each of them.
  const auto reply =
      PostForm(service.Port(), kComment, CommentBody({"real", "", "post", "1.102"}), std::chrono::seconds(2));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(service.Store().Count(), 1);
  // Past their deadline every one of them is told so and let go.
  for (auto& connection : slow) {
    EXPECT_TRUE(connection->ReceiveUntilClosed().starts_with("HTTP/1.1 408 "));
  }
}

// A client that keeps sending, a byte at a time, never trips a read time-out; the deadline for the
// whole request ends it.
TEST(ConnectionTest, ARequestTricklingInPastItsDeadlineIsAnswered408) {
  ServiceConfig config;
  config.request_timeout_ms = 1000;
  InProcessService service(config);
  RawConnection connection(service.Port());
  const std::string head = HeadOf(kComment, "X-Padding: " + std::string(1000, 'p') + "\r\n");
  const auto start = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < head.size() && !connection.Closed(); ++i) {
    if (!connection.Send(head.substr(i, 1))) break;
    if (connection.Receive(std::chrono::milliseconds(50))) break;  // the answer has begun
  }
  const std::string answer = connection.ReceiveUntilClosed();
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 408 ")) << StatusLine(answer);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(ConnectionTest, ClientsOverTheConnectionLimitAreAnswered503) {
  ServiceConfig config;
  config.max_connections = 4;
  InProcessService service(config);
  // Several loops accept at once, so which of the five comes fifth is theirs to say: exactly one
  // is told 503 and let go, and the others are kept (silent until their idle time runs out).
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 5; ++i) clients.push_back(std::make_unique<RawConnection>(service.Port()));
  auto answered = [&clients] {
    return std::count_if(clients.begin(), clients.end(), [](auto& c) { return !c->Received().empty(); });
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (answered() == 0 && std::chrono::steady_clock::now() < deadline) {
    for (auto& client : clients) client->Receive(std::chrono::milliseconds(10));
  }
  ASSERT_EQ(answered(), 1);
  for (auto& client : clients) {
    if (client->Received().empty()) continue;
    EXPECT_TRUE(client->ReceiveUntilClosed().starts_with("HTTP/1.1 503 ")) << client->Received();
    EXPECT_TRUE(client->Closed());
  }
  clients.clear();
  // Once they are gone the service takes clients again (it notices the closes on its own time).
  int status = 0;
  const auto again = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (status != 200 && std::chrono::steady_clock::now() < again) {
    status = PostForm(service.Port(), kInit, "ver=1.102").status;
  }
  EXPECT_EQ(status, 200);
}

// An answer given before the request was read, and the close after it, reach a client that has
// sent its whole request meanwhile: the service shuts its side and reads what is left before it
// closes, where closing at once would have the kernel reset the connection, answer unread.
TEST(ConnectionTest, ClientsRefusedBeforeTheirRequestIsReadReadTheAnswerNotAReset) {
  RaiseOpenFileLimit();  // this process holds both ends of every connection
  const std::string body = CommentBody({"n", "e", "c", "1.102"});
  const std::string post =
      HeadOf(kComment,
             "Connection: close\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                 std::to_string(body.size()) + "\r\n") +
      body;
  struct Case {
    const char* what;
    std::string bytes;
    const char* status;  // what most of them are told; a few posts are taken in and stored
    int clients;
    int maxConnections;
  };
  const Case cases[] = {
      {"posts at a service over capacity", post, "HTTP/1.1 503 ", 2000, 4},
      {"bodies over the limit, sent whole",
       HeadOf(kComment, "Content-Length: 70000\r\n") + std::string(70000, 'a'), "HTTP/1.1 413 ", 200, 1024},
  };
  for (const Case& c : cases) {
    ServiceConfig config;
    config.max_connections = c.maxConnections;
    InProcessService service(config);
    std::vector<std::unique_ptr<RawConnection>> clients;
    for (int i = 0; i < c.clients; ++i) {
      clients.push_back(std::make_unique<RawConnection>(service.Port()));
      clients.back()->Send(c.bytes);
    }
    int refused = 0;
    for (auto& client : clients) {
      const std::string answer = client->ReceiveUntilClosed();
      EXPECT_FALSE(client->Reset()) << c.what;
      if (answer.starts_with(c.status)) {
        ++refused;
      } else {
        EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 ")) << c.what << ": " << StatusLine(answer);
      }
    }
    EXPECT_GT(refused, c.clients / 2) << c.what;
  }
}

}  // namespace
}  // namespace awc::service::testing
