// The service in-process: its settings, the init.php replies, feedback storage, bad input and load.
#include <gtest/gtest.h>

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
#include "service/FormFields.h"
#include "service/RequestLog.h"
#include "service/ServiceConfig.h"
#include "service/VersionCompare.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ServiceTestClient.h"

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
  EXPECT_EQ(config.maxBodyBytes, 64u * 1024u);
  EXPECT_TRUE(config.minVersion.empty());
  EXPECT_TRUE(config.message.empty());
}

TEST(ServiceConfigTest, OptionsOverrideTheConfigFileWhereverTheyStand) {
  std::string path = ::testing::TempDir() + "awc-service-test.conf";
  std::ofstream(path) << "# service settings\n\n port = 9000 \nmin-version=1.102\nmessage = Hello = all\n"
                         "database = /tmp/from-file.sqlite\n";
  ServiceConfig config = ParseCommandLine({"--port", "9001", "--config", path, "--address=0.0.0.0"});
  EXPECT_EQ(config.port, 9001);
  EXPECT_EQ(config.address, "0.0.0.0");
  EXPECT_EQ(config.minVersion, "1.102");
  EXPECT_EQ(config.message, "Hello = all");
  EXPECT_EQ(config.database, "/tmp/from-file.sqlite");
  EXPECT_EQ(ParseCommandLine({"--list", "--database", "x.db"}).mode, ServiceMode::ListFeedback);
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
      {"POST", "/\n2026-01-01 1.2.3.4 POST / 200", "POST", "/\\x0A2026-01-01\\x201.2.3.4\\x20POST\\x20/\\x20200"},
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
    const char* minVersion;
    const char* message;
    const char* ver;
    const char* error;
    const char* message_flag;
    const char* msg;
  };
  const Case cases[] = {
      {"", "", "1.102", "0", "", ""},
      {"", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "", "1.101", "1", "", ""},
      {"1.102", "Maintenance tonight", "1.1", "1", "", ""},  // refused clients see only the refusal
      {"1.102", "", "", "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("min ") + c.minVersion + ", ver " + c.ver);
    ServiceConfig config;
    config.minVersion = c.minVersion;
    config.message = c.message;
    config.errorMessage = "Please update; see ; & \r\n too";
    InProcessService service(config);
    auto reply = PostForm(service.Port(), kInit, "ver=" + testing::FormEncode(c.ver));
    ASSERT_EQ(reply.status, 200);
    auto map = ReadInitReply(reply.body);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetValue("error"), c.error);
    EXPECT_EQ(map->GetValue("errormsg"), std::string(c.error) == "1" ? config.errorMessage : "");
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
    EXPECT_EQ(rows[i].remoteAddress, "127.0.0.1");
    EXPECT_EQ(rows[i].receivedAt.size(), 24u) << rows[i].receivedAt;  // 2026-12-20T23:09:26.715Z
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
  std::string log = service.LogText();
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), static_cast<long>(std::size(cases) + 1)) << log;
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
