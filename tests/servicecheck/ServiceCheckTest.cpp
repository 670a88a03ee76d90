// The start-up check against small fault servers and against the real service, all on 127.0.0.1:
// what the user is shown, and whether the program goes on or ends.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/ServiceCheckUnit.h"
#include "data/initUnit.h"
#include "awc_build_config.h"
#include "core/TVArrUnit3.h"
#include "data/TVPackUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "tests/service/InProcessService.h"
#include "tests/support/HttpTestServer.h"

namespace {

using Messages = std::vector<std::string>;

// Expected when no acceptable framed reply arrives: a wrong status, a missing or foreign frame, an
// oversized body or no connection.
const std::string kNoFramedReply = "Error connection to server, Pleser check your Internet Connection [1]";
// Expected when the frame is accepted but its content yields no usable map. The trailing space is
// part of the text, since the messages are compared whole.
const std::string kNoReplyMap = "Error connection to server, Pleser check your Internet Connection [2] ";

// Gives the payload without its frame, so a case can damage it, pad it or frame it under another
// name.
std::string Packed(const std::string& serialized) { return TVPack::Pack(serialized, awc::build::kKeyPhrase); }

// Builds a complete framed reply, ready to be sent as a body.
std::string ReplyWith(std::initializer_list<std::pair<const char*, const char*>> entries) {
  TVArr3 table;
  for (const auto& [name, value] : entries) table.AddValue(name, value);
  return TVPack::PackReply(table, awc::build::kKeyPhrase);
}

// Answers every POST to init.php with a fixed status and body, and counts the requests.
class FaultServer {
 public:
  // Without a server argument a plain HTTP one is created. Members initialise in declaration
  // order, so https_ tests the pointer before owned_ moves it away, and server_ can then refer to
  // the object owned_ holds.
  FaultServer(int status, std::string body, std::unique_ptr<httplib::Server> server = nullptr)
      : https_(server != nullptr),
        owned_(server ? std::move(server) : std::make_unique<httplib::Server>()),
        server_(*owned_) {
    server_.Post(std::string(awc::service::kScriptDirectory) + "init.php",
                 // Worker thread of the server.
                 [this, status, body](const httplib::Request& req, httplib::Response& res) {
                   {
                     // The request is recorded before the handler returns its answer, so a client
                     // that has received the answer finds it already counted.
                     std::lock_guard guard(lock_);
                     lastBody_ = req.body;
                     ++requests_;
                   }
                   res.status = status;
                   // Gives a redirect somewhere to point. No handler is registered for that path,
                   // so following it would not raise the request count.
                   if (status / 100 == 3) res.set_header("Location", "/airwaveconsole/e/elsewhere.php");
                   res.set_content(body, "text/html");
                 });
    // The system picks a free port. Binding before the thread starts means the port is known once
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
  }
  ~FaultServer() {
    // Must come before join, which waits for the listening thread to finish.
    server_.stop();
    thread_.join();
  }
  // Stops at the script directory; the name init.php is not part of the setting.
  std::string ScriptPath() const {
    return (https_ ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(port_) +
           awc::service::kScriptDirectory;
  }
  int Port() const { return port_; }
  int Requests() {
    std::lock_guard guard(lock_);
    return requests_;
  }
  std::string LastBody() {
    std::lock_guard guard(lock_);
    return lastBody_;
  }

 private:
  bool https_;
  std::unique_ptr<httplib::Server> owned_;
  httplib::Server& server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex lock_;  // guards the two fields below, written by the server's workers
  int requests_ = 0;
  std::string lastBody_;
};

// Thrown by the terminate sink in place of ending the process, and caught in RunCheck.
struct ProgramEnded {
  int exitCode;
};

// exitCode stays -1 unless the program ended, so it can't be mistaken for an exit with 0.
struct Outcome {
  Messages shown;
  bool ended = false;
  int exitCode = -1;
};

class ServiceCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Settings outlive a single test, so the path is saved here and put back in TearDown.
    savedScriptPath_ = Settings().GetValue("scriptPath");
    // Throwing keeps the code after the terminate call from running, just as a real exit would.
    platform::SetTerminateSink([](int code) { throw ProgramEnded{code}; });
  }
  void TearDown() override {
    Settings().SetValue("scriptPath", savedScriptPath_);
    // Set back for the tests that follow, because one test here switches it off.
    Settings().SetValue("isserver", true);
    platform::SetMessageSink({});
    platform::SetTerminateSink({});
  }

  Outcome RunCheck(const std::string& scriptPath) {
    Outcome outcome;
    Settings().SetValue("scriptPath", scriptPath);
    // Writes straight into outcome, so messages shown before a ProgramEnded exception are kept.
    platform::SetMessageSink([&outcome](platform::MessageBoxKind kind, const std::string& text) {
      EXPECT_EQ(kind, platform::MessageBoxKind::Plain);
      outcome.shown.push_back(text);
    });
    try {
      ServiceCheck();
    } catch (const ProgramEnded& end) {
      outcome.ended = true;
      outcome.exitCode = end.exitCode;
    }
    return outcome;
  }

  std::string savedScriptPath_;
};

TEST_F(ServiceCheckTest, ObeysEachKindOfReply) {
  std::string damagedChecksum = Packed("a:1;k:5;error;s:1;0;");
  // The last byte of a zlib stream belongs to its checksum. XOR with a nonzero value is certain to
  // change it, while the compressed data stays intact.
  damagedChecksum.back() ^= 0x55;
  struct Case {
    const char* what;
    int status;
    std::string body;
    Messages shown;
    bool ends;
  };
  // In the payloads, a:1; announces one entry, k:5;error; a key of five characters and s:1;0; a
  // string of one. The check goes on only when a map was read and its error flag is not set; a:1;
  // without its entry still counts, but a:0; does not. With both flags set only the error text
  // appears, because the program ends before the message. The two limit cases differ in stage: the
  // padded body is refused as a whole, giving [1], while the padded text gets past the frame and
  // fails on inflating, giving [2].
  const Case cases[] = {
      {"404", 404, "<html>Not Found</html>", {kNoFramedReply}, true},
      {"302 to a good reply", 302, ReplyWith({{"error", "0"}}), {kNoFramedReply}, true},
      {"unframed page", 200, "<html>hello</html>", {kNoFramedReply}, true},
      {"empty body", 200, "", {kNoFramedReply}, true},
      {"framed with another name",
       200,
       TVPack::Frame(Packed("a:1;k:5;error;s:1;0;"), "OtherConsole"),
       {kNoFramedReply},
       true},
      {"line end after the end marker", 200, ReplyWith({{"error", "0"}}) + "\r\n", {kNoFramedReply}, true},
      {"framed nothing", 200, TVPack::Frame(""), {kNoReplyMap}, true},
      {"a:0;", 200, TVPack::Frame(Packed("a:0;")), {kNoReplyMap}, true},
      {"a string first", 200, TVPack::Frame(Packed("s:2;hi;")), {kNoReplyMap}, true},
      {"not a zlib stream", 200, TVPack::Frame("plain text, never compressed"), {kNoReplyMap}, true},
      {"wrong checksum", 200, TVPack::Frame(damagedChecksum), {kNoReplyMap}, true},
      {"a:1; alone", 200, TVPack::Frame(Packed("a:1;")), {}, false},
      {"error",
       200,
       ReplyWith({{"error", "1"}, {"errormsg", "Please update"}}),
       {"Error!\r\nPlease update"},
       true},
      {"message",
       200,
       ReplyWith({{"message", "1"}, {"msg", "Hello; & welcome"}}),
       {"Hello; & welcome"},
       false},
      {"error and message",
       200,
       ReplyWith({{"error", "1"}, {"errormsg", "Old"}, {"message", "1"}, {"msg", "Hi"}}),
       {"Error!\r\nOld"},
       true},
      {"neither", 200, ReplyWith({{"error", "0"}}), {}, false},
      {"other keys only", 200, ReplyWith({{"note", "x"}}), {}, false},
      {"reply body over the limit",
       200,
       TVPack::Frame(Packed("a:1;k:5;error;s:1;0;") + std::string(kMaxReplyBytes, 'x')),
       {kNoFramedReply},
       true},
      {"payload inflating past the limit",
       200,
       TVPack::Frame(Packed("a:1;k:5;error;s:1;0;" + std::string(kMaxInflatedReplyBytes, ' '))),
       {kNoReplyMap},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new server for each case starts the request count at zero.
    FaultServer server(c.status, c.body);
    Outcome outcome = RunCheck(server.ScriptPath());
    EXPECT_EQ(outcome.shown, c.shown);
    EXPECT_EQ(outcome.ended, c.ends);
    if (c.ends) {
      // The exit code is 0 even when the check ends the program over an error.
      EXPECT_EQ(outcome.exitCode, 0);
    }
    // Exactly one request also rules out a retry after a bad reply.
    EXPECT_EQ(server.Requests(), 1);
  }
}

TEST_F(ServiceCheckTest, AFlagIsSetOnlyByTextThatReadsAsOne) {
  // The flag has to read as the number 1: 01 passes, while 2, a leading space, a sign or a word
  // does not. 99999999999 does not fit in 32 bits and counts as not set.
  const std::pair<const char*, bool> cases[] = {
      {"1", true},   {"01", true},  {"", false},  {"0", false},           {"true", false},
      {" 1", false}, {"-1", false}, {"2", false}, {"99999999999", false},
  };
  for (const auto& [flag, set] : cases) {
    SCOPED_TRACE(std::string("message \"") + flag + "\"");
    // The msg text is present every time, so the flag alone decides whether it is shown.
    FaultServer server(200, ReplyWith({{"message", flag}, {"msg", "note"}}));
    Outcome outcome = RunCheck(server.ScriptPath());
    EXPECT_EQ(outcome.shown, set ? Messages{"note"} : Messages{});
    EXPECT_FALSE(outcome.ended);
  }
}

TEST_F(ServiceCheckTest, PostsTheVersionAndEndsWhenNothingAnswers) {
  FaultServer server(200, ReplyWith({{"error", "0"}}));
  RunCheck(server.ScriptPath());
  // The full stop of version 1.102 arrives percent-encoded.
  EXPECT_EQ(server.LastBody(), "ver=1%2E102");

  std::string unreachable;
  {
    // Leaving this block stops the server and frees its port, so the saved path leads to a port
    // where it no longer listens.
    FaultServer gone(200, "");
    unreachable = gone.ScriptPath();
  }
  Outcome outcome = RunCheck(unreachable);
  EXPECT_EQ(outcome.shown, Messages{kNoFramedReply});
  EXPECT_TRUE(outcome.ended);
}

TEST_F(ServiceCheckTest, RefusesAnHttpsServiceWhoseCertificateIsNotTrusted) {
  std::string folder = ::testing::TempDir() + "awc-servicecheck-tls";
  std::string make = "mkdir -p " + folder +
                     " && openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1" +
                     " -addext subjectAltName=IP:127.0.0.1 -keyout " + folder + "/key.pem -out " + folder +
                     "/cert.pem >/dev/null 2>&1";
  // A failure of either mkdir or openssl skips the test instead of failing it.
  if (std::system(make.c_str()) != 0) GTEST_SKIP() << "no openssl command to make a certificate";
  auto tls =
      std::make_unique<httplib::SSLServer>((folder + "/cert.pem").c_str(), (folder + "/key.pem").c_str());
  ASSERT_TRUE(tls->is_valid());
  // Had the certificate been accepted, the user would see "over https" and the program would go
  // on.
  FaultServer server(200, ReplyWith({{"message", "1"}, {"msg", "over https"}}), std::move(tls));
  Outcome outcome = RunCheck(server.ScriptPath());
  EXPECT_EQ(outcome.shown, Messages{kNoFramedReply});
  EXPECT_TRUE(outcome.ended);
  // The handler never ran, so the exchange broke off before the form was delivered.
  EXPECT_EQ(server.Requests(), 0);

  // The same server answers a client that trusts its certificate.
  httplib::SSLClient trusting("127.0.0.1", server.Port());
  // Without this counterpart, a server unable to answer anyone would satisfy the expectations
  // above as well.
  trusting.set_ca_cert_path((folder + "/cert.pem").c_str());
  auto answer =
      trusting.Post(std::string(awc::service::kScriptDirectory) + "init.php", "ver=1", "text/plain");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

TEST_F(ServiceCheckTest, MakesNoRequestWhenNotServerBuild) {
  // This reply would show an error and end the program if it were fetched, so silence confirms
  // that no request was made.
  FaultServer server(200, ReplyWith({{"error", "1"}, {"errormsg", "x"}}));
  Settings().SetValue("isserver", false);
  Outcome outcome = RunCheck(server.ScriptPath());
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_TRUE(outcome.shown.empty());
  EXPECT_FALSE(outcome.ended);
}

TEST_F(ServiceCheckTest, FollowsTheRealService) {
  awc::service::ServiceConfig refusing;
  // Above the 1.102 that the program posts, so the service answers with its error.
  refusing.min_version = "1.200";
  refusing.error_message = "This version is too old.";
  {
    awc::service::testing::InProcessService service(refusing);
    Outcome outcome = RunCheck(service.ScriptPath());
    EXPECT_EQ(outcome.shown, Messages{"Error!\r\nThis version is too old."});
    EXPECT_TRUE(outcome.ended);
  }
  awc::service::ServiceConfig greeting;
  // Equal to the program's own version, which is the lowest that still passes.
  greeting.min_version = "1.102";
  greeting.message = "Welcome back";
  {
    awc::service::testing::InProcessService service(greeting);
    Outcome outcome = RunCheck(service.ScriptPath());
    EXPECT_EQ(outcome.shown, Messages{"Welcome back"});
    EXPECT_FALSE(outcome.ended);
  }
  {
    // With the default configuration there is neither an error nor a message, so the check passes
    // silently.
    awc::service::testing::InProcessService service;
    Outcome outcome = RunCheck(service.ScriptPath());
    EXPECT_TRUE(outcome.shown.empty());
    EXPECT_FALSE(outcome.ended);
  }
}

}  // namespace
