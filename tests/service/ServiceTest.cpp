// The service in-process: its settings, the init.php replies, feedback storage, bad input and load.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

#include "awc_build_config.h"
#include "core/TVArrUnit3.h"
#include "data/TVSerializeUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "service/FeedbackListing.h"
#include "service/FeedbackStoreFactory.h"
#include "service/FormFields.h"
#include "service/RequestFrame.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/VersionCompare.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ServiceTestClient.h"
#include "tests/support/WaitUntil.h"

namespace awc::service {
namespace {

using testing::InProcessService;
using testing::PostForm;
using testing::ReadInitReply;

const std::string kInit = std::string(kScriptDirectory) + "init.php";
const std::string kComment = std::string(kScriptDirectory) + "comment.php";

std::string SerializedMessage(const FeedbackMessage& m) {
  TVArr3 table;
  table.AddValue("name", m.name);
  table.AddValue("email", m.email);
  table.AddValue("comment", m.comment);
  table.AddValue("ver", m.ver);
  return TVSerialize().Serialize(table, "a");
}

std::string CommentBody(const FeedbackMessage& m) {
  return "comment=" + testing::FormEncode(SerializedMessage(m));
}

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

// The reader's complaints about malformed text are message boxes; tests of bad input silence them.
class QuietMessages {
 public:
  QuietMessages() {
    platform::SetMessageSink([](platform::MessageBoxKind, const std::string&) {});
  }
  ~QuietMessages() { platform::SetMessageSink({}); }
};

// --- settings ---------------------------------------------------------------------------------

TEST(ServiceConfigTest, DefaultsServeTheProgramsBuiltInAddress) {
  ServiceConfig config = ParseCommandLine({});
  EXPECT_EQ(config.mode, ServiceMode::Serve);
  EXPECT_EQ(config.address, "127.0.0.1");
  EXPECT_EQ(config.port, awc::build::kServicePort);
  EXPECT_EQ(config.max_body_bytes, 64u * 1024u);
  EXPECT_TRUE(config.min_version.empty());
  EXPECT_TRUE(config.message.empty());
}

TEST(ServiceConfigTest, OptionsOverrideTheConfigFileWhereverTheyStand) {
  std::string path = ::testing::TempDir() + "awc-service-test.conf";
  std::ofstream(path) << "# service settings\n\n port = 9000 \nmin-version=1.102\nmessage = Hello = all\n"
                         "database = /tmp/from-file.sqlite\n";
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
      ADD_FAILURE() << "accepted " << args.front();
    } catch (const ConfigError& error) {
      EXPECT_NE(std::string(error.what()).find(expected), std::string::npos) << error.what();
    }
  }
}

TEST(VersionCompareTest, ComparesDottedGroupsAsWholeNumbers) {
  struct Case {
    const char* version;
    const char* minimum;
    bool older;
  };
  const Case cases[] = {
      {"1.102", "1.102", false},  {"1.101", "1.102", true},    {"1.2", "1.102", true},
      {"1.102", "1.2", false},    {"2", "1.999", false},       {"1.102.0", "1.102", false},
      {"1.102", "1.102.1", true}, {"01.0102", "1.102", false}, {"99999999999999999999.1", "1.0", false},
      {"", "1.0", true},          {"1.x", "1.0", true},        {"1..2", "1.0", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsOlderVersion(c.version, c.minimum), c.older) << c.version << " vs " << c.minimum;
  }
}

TEST(FormFieldsTest, DecodesFieldsAsBrowsersAndTheProgramEncodeThem) {
  using Fields = std::map<std::string, std::string>;
  const std::pair<const char*, Fields> cases[] = {
      {"ver=1%2E102", {{"ver", "1.102"}}},
      {"comment=a+b%26c%3b&x=", {{"comment", "a b&c;"}, {"x", ""}}},
      {"a=1&a=2&&b", {{"a", "1"}, {"b", ""}}},
      {"p=%ZZ%4%", {{"p", "%ZZ%4%"}}},
      {"n%61me=%C3%A9%00", {{"name", std::string("\xC3\xA9\0", 3)}}},
      {"", {}},
  };
  for (const auto& [body, expected] : cases) EXPECT_EQ(ParseFormFields(body), expected) << body;
}

TEST(OutputEscapingTest, ClientTextsCannotBreakLinesOrDriveTheTerminal) {
  EXPECT_EQ(EscapeForLog("a\nb\\c\x1b[2J\xc3\xa9"), "a\\x0Ab\\x5Cc\\x1B[2J\\xC3\\xA9");
  EXPECT_EQ(EscapeForListing("a\r\nb\tc\\d\x1b\x7f\xc3\xa9"), "a\\r\\nb\\tc\\\\d\\x1B\\x7F\xc3\xa9");
}

// Whatever a client puts into the method or path, the line keeps its fields where a reader of the
// log looks for them: the status and byte counts come from the service alone.
TEST(OutputEscapingTest, ALogLineKeepsItsFieldsWhateverTheClientSent) {
  struct Case {
    const char* method;
    const char* path;
    const char* loggedMethod;
    const char* loggedPath;
  };
  const Case cases[] = {
      {"POST", "/a 200 in=0 out=0 stored 1", "POST", "/a\\x20200\\x20in=0\\x20out=0\\x20stored\\x201"},
      {"GET x", "/", "GET\\x20x", "/"},
      {"POST", "/\n2026-01-01 1.2.3.4 POST / 200", "POST",
       "/\\x0A2026-01-01\\x201.2.3.4\\x20POST\\x20/\\x20200"},
  };
  for (const Case& c : cases) {
    std::string line = FormatRequestLine({"127.0.0.1", c.method, c.path, 404, 3, 4, "no route here"});
    std::vector<std::string> fields;
    std::istringstream words(line);
    for (std::string word; words >> word;) fields.push_back(word);
    ASSERT_GE(fields.size(), 8u) << line;
    EXPECT_EQ(fields[1], "127.0.0.1") << line;
    EXPECT_EQ(fields[2], c.loggedMethod) << line;
    EXPECT_EQ(fields[3], c.loggedPath) << line;
    EXPECT_EQ(fields[4], "404") << line;
    EXPECT_EQ(fields[5], "in=3") << line;
    EXPECT_EQ(fields[6], "out=4") << line;
  }
}

// --- init.php ---------------------------------------------------------------------------------

TEST(InitScriptTest, AnswersWhatTheConfigurationSays) {
  struct Case {
    const char* min_version;
    const char* message;
    const char* ver;
    const char* error;
    const char* message_flag;
    const char* msg;
  };
  const Case cases[] = {
      {"", "", "1.102", "0", "", ""},
      {"", "", "", "0", "", ""},  // without a minimum, even a client that names no version is served
      {"", "", "beta", "0", "", ""},
      {"", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "", "1.101", "1", "", ""},
      {"1.102", "Maintenance tonight", "1.1", "1", "", ""},  // refused clients see only the refusal
      {"1.102", "", "", "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("min ") + c.min_version + ", ver " + c.ver);
    ServiceConfig config;
    config.min_version = c.min_version;
    config.message = c.message;
    config.error_message = "Please update; see ; & \r\n too";
    InProcessService service(config);
    auto reply = PostForm(service.Port(), kInit, "ver=" + testing::FormEncode(c.ver));
    ASSERT_EQ(reply.status, 200);
    auto map = ReadInitReply(reply.body);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetValue("error"), c.error);
    EXPECT_EQ(map->GetValue("errormsg"), std::string(c.error) == "1" ? config.error_message : "");
    EXPECT_EQ(map->GetValue("message"), c.message_flag);
    EXPECT_EQ(map->GetValue("msg"), c.msg);
  }
}

TEST(InitScriptTest, RefusesRequestsItCannotAnswer) {
  InProcessService service;
  EXPECT_EQ(PostForm(service.Port(), kInit, "version=1.102").status, 400);
  EXPECT_EQ(PostForm(service.Port(), std::string(kScriptDirectory) + "other.php", "ver=1.102").status, 404);
  httplib::Client client("127.0.0.1", service.Port());
  auto get = client.Get(kInit);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
}

// --- comment.php ------------------------------------------------------------------------------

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
}  // namespace awc::service

// --- broken and hostile clients -------------------------------------------------------------------

namespace awc::service {
namespace {

using testing::RawConnection;

std::string StatusLine(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string HeadOf(const std::string& path, const std::string& headers) {
  return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST(ConnectionTest, RequestsNoClientOfTheServiceSendsAreAnsweredAndStoreNothing) {
  QuietMessages quiet;
  InProcessService service;
  const std::string body = CommentBody({"n", "e", "c", "1.102"});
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

}  // namespace
}  // namespace awc::service

// --- the store's schema ------------------------------------------------------------------------

namespace awc::service {
namespace {

// Runs sql on the database of the backend under test.
void RunOnDatabase(const std::string& database, const std::string& sql) {
  if (IsPostgresAddress(database)) {
    PGconn* connection = PQconnectdb(database.c_str());
    ASSERT_EQ(PQstatus(connection), CONNECTION_OK) << PQerrorMessage(connection);
    PGresult* result = PQexec(connection, sql.c_str());
    EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQresultErrorMessage(result);
    PQclear(result);
    PQfinish(connection);
  } else {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(database.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
}

TEST(FeedbackStoreTest, ReopensItsOwnSchemaAndRefusesALaterOne) {
  InProcessService service;
  EXPECT_EQ(IsPostgresAddress(service.Database()), testing::OnPostgres()) << service.Database();
  ASSERT_EQ(PostForm(service.Port(), kComment, CommentBody({"kept", "", "c", "1.102"})).status, 200);
  {
    std::unique_ptr<FeedbackStore> again = OpenFeedbackStore(service.Database());
    EXPECT_EQ(again->Count(), 1);
    EXPECT_TRUE(again->Ping());
  }
  RunOnDatabase(service.Database(),
                IsPostgresAddress(service.Database())
                    ? "UPDATE awc_schema_version SET version = version + 1"
                    : "PRAGMA user_version = " + std::to_string(kFeedbackSchemaVersion + 1));
  try {
    OpenFeedbackStore(service.Database());
    ADD_FAILURE() << "opened a database of a later schema";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find("newer than this service"), std::string::npos) << error.what();
  }
}

// The database drops every connection of the service (a restart, a fail-over): the service
// answers 500 for what it could not store, then opens its connections again by itself.
TEST(FeedbackStoreTest, ConnectionsCutByTheDatabaseAreOpenedAgain) {
  if (!testing::OnPostgres()) GTEST_SKIP() << "SQLite keeps no connection that could be cut";
  InProcessService service;
  ASSERT_EQ(PostForm(service.Port(), kComment, CommentBody({"before", "", "c", "1.102"})).status, 200);
  PGconn* admin = PQconnectdb(service.Database().c_str());
  ASSERT_EQ(PQstatus(admin), CONNECTION_OK) << PQerrorMessage(admin);
  PGresult* cut = PQexec(admin,
                         "SELECT pg_terminate_backend(pid) FROM pg_stat_activity"
                         " WHERE pid <> pg_backend_pid() AND datname = current_database()");
  EXPECT_EQ(PQresultStatus(cut), PGRES_TUPLES_OK) << PQresultErrorMessage(cut);
  PQclear(cut);
  PQfinish(admin);
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int i = 0; status != 200 && std::chrono::steady_clock::now() < deadline; ++i) {
    status = PostForm(service.Port(), kComment, CommentBody({"after " + std::to_string(i), "", "c", "1.102"}))
                 .status;
    EXPECT_TRUE(status == 200 || status == 500) << status;
  }
  EXPECT_EQ(status, 200);
  httplib::Client client("127.0.0.1", service.Port());
  auto health = client.Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
}

TEST(FeedbackStoreTest, APasswordInTheDatabaseAddressIsNeverShown) {
  const std::pair<const char*, const char*> cases[] = {
      {"postgresql://awc:s3cret@db.example/feedback", "postgresql://awc:***@db.example/feedback"},
      {"postgres://db.example/feedback?user=awc&password=s3cret&sslmode=require",
       "postgres://db.example/feedback?user=awc&password=***&sslmode=require"},
      {"postgresql://awc@db.example/feedback", "postgresql://awc@db.example/feedback"},
      {"/var/lib/airwaveconsole/feedback.sqlite", "/var/lib/airwaveconsole/feedback.sqlite"},
  };
  for (const auto& [address, shown] : cases) EXPECT_EQ(DatabaseForLog(address), shown);
  try {
    OpenFeedbackStore("postgresql://awc:s3cret@127.0.0.1:1/feedback?connect_timeout=2");
    ADD_FAILURE() << "connected to nothing";
  } catch (const StoreError& error) {
    EXPECT_EQ(std::string(error.what()).find("s3cret"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace awc::service

// --- health -----------------------------------------------------------------------------------

namespace awc::service {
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
  bool Ping() override { return false; }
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
}  // namespace awc::service

// --- request framing --------------------------------------------------------------------------

namespace awc::service {
namespace {

std::string HeadWithLines(int lines) {
  std::string head = "POST /x HTTP/1.1\r\n";
  for (int i = 0; i < lines; ++i) head += "X-" + std::to_string(i) + ": v\r\n";
  return head + "Content-Length: 0\r\n\r\n";
}

// The limits at their edges, and where a request ends in what a client has sent so far.
TEST(RequestFrameTest, JudgesEachRequestByItsHeadAlone) {
  const RequestLimits limits{1024, 10, 100};
  using State = RequestFrame::State;
  struct Case {
    const char* what;
    std::string bytes;
    State state;
    std::size_t lengthOrStatus;
  };
  const std::string request = "POST /x HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc";
  const Case cases[] = {
      {"whole", request, State::Complete, request.size()},
      {"whole, the next one begun", request + "GET / HTTP/1.1\r\n", State::Complete, request.size()},
      {"body not all here", request.substr(0, request.size() - 1), State::Incomplete, 0},
      {"head not all here", "POST /x HTTP/1.1\r\nContent-Len", State::Incomplete, 0},
      {"bare line feeds", "GET / HTTP/1.0\nHost: a\n\n", State::Complete, 24},
      {"a GET needs no length", "GET / HTTP/1.1\r\n\r\n", State::Complete, 18},
      {"9 header lines and the length", HeadWithLines(9), State::Complete, HeadWithLines(9).size()},
      {"10 header lines and the length", HeadWithLines(10), State::Refused, 431},
      {"head of 1024 bytes", "GET /" + std::string(1024 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Complete,
       1024},
      {"head of 1025 bytes", "GET /" + std::string(1025 - 18, 'a') + " HTTP/1.1\r\n\r\n", State::Refused,
       431},
      {"endless line", "GET /" + std::string(2000, 'a'), State::Refused, 431},
      {"body at the limit", "POST /x HTTP/1.1\r\nContent-Length: 100\r\n\r\n", State::Incomplete, 0},
      {"body over the limit", "POST /x HTTP/1.1\r\nContent-Length: 101\r\n\r\n", State::Refused, 413},
      {"length not a number", "POST /x HTTP/1.1\r\nContent-Length: 1e2\r\n\r\n", State::Refused, 400},
      {"length with a sign", "POST /x HTTP/1.1\r\nContent-Length: +3\r\n\r\nabc", State::Refused, 400},
      {"the same length twice", "POST /x HTTP/1.1\r\ncontent-length: 3\r\nContent-Length:  3 \r\n\r\nabc",
       State::Complete, 63},
      {"POST without length", "POST /x HTTP/1.1\r\n\r\n", State::Refused, 411},
      {"PUT without length", "PUT /x HTTP/1.1\r\n\r\n", State::Refused, 411},
      {"chunked", "POST /x HTTP/1.1\r\ntransfer-encoding: chunked\r\nContent-Length: 3\r\n\r\n",
       State::Refused, 411},
  };
  for (const Case& c : cases) {
    const RequestFrame frame = FrameRequest(c.bytes, limits);
    EXPECT_EQ(frame.state, c.state) << c.what;
    if (c.state == State::Complete) {
      EXPECT_EQ(frame.length, c.lengthOrStatus) << c.what;
    }
    if (c.state == State::Refused) {
      EXPECT_EQ(frame.status, static_cast<int>(c.lengthOrStatus)) << c.what;
    }
  }
  const RequestFrame continued =
      FrameRequest("POST /x HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 3\r\n\r\n", limits);
  EXPECT_TRUE(continued.awaits_continue);
  EXPECT_EQ(continued.method, "POST");
  EXPECT_EQ(continued.target, "/x");
}

}  // namespace
}  // namespace awc::service
