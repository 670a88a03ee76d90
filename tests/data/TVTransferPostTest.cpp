// The form POST of TVTransfer against real servers on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "data/TVTransferUnit.h"
#include "tests/support/HttpTestServer.h"

namespace {

// A socket bound to a free port on 127.0.0.1; listening, it completes connections but never
// accepts or answers them.
class SilentListener {
 public:
  // Port 0 in the zeroed address lets the kernel pick a free port, which getsockname then reads
  // back for Url(). A failed bind marks the test as failed but does not stop it.
  explicit SilentListener(bool listening) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    if (listening) {
      EXPECT_EQ(listen(fd_, 8), 0);
    } else {
      // Leaving -1 behind keeps the destructor from closing the same descriptor number twice, by
      // which time it could belong to another socket.
      close(std::exchange(fd_, -1));  // the port stays free: nothing listens there
    }
  }
  ~SilentListener() {
    if (fd_ >= 0) close(fd_);
  }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;

  std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/init.php"; }

 private:
  int fd_;
  int port_ = 0;
};

// A real HTTP server on 127.0.0.1 for the length of one test.
class TransferServerTest : public testing::Test {
 protected:
  void SetUp() override {
    // Joins what the server saw with bars, so that one string comparison checks method, version,
    // headers and body together. The tail of a zero byte and 0xFF shows whether the reply is kept
    // as raw bytes; its explicit length of 2 is needed because a plain C string would end at the
    // zero.
    server_.Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
      const std::string reply =
          request.method + "|" + request.version + "|" + request.get_header_value("User-Agent") + "|" +
          request.get_header_value("Content-Type") + "|" + request.body + "|" + std::string("\0\xFF", 2);
      response.set_content(reply, "application/octet-stream");
    });
    server_.Post("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("not here", "text/plain");
    });
    // The target does answer a POST, so a client that repeated its form there would end up with an
    // echo in Buffer instead of the old content.
    server_.Post("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/echo", 302);
      response.set_content("moved", "text/plain");
    });
    server_.Post("/empty",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
    // This path and the next stand on either side of the limit: exactly kMaxReplyBytes, then one
    // byte more.
    server_.Post("/at-limit", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(kMaxReplyBytes, 'x'), "application/octet-stream");
    });
    server_.Post("/over-limit", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(std::string(kMaxReplyBytes + 1, 'x'), "application/octet-stream");
    });
    // One byte every 200 ms: never quiet for as long as the read time-out. It gives up after 40
    // bytes (some 8 s), short of its announced length, so that a client without a deadline fails
    // late rather than hanging the test.
    server_.Post("/trickle", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content_provider(
          1000000, "application/octet-stream",
          [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
            if (offset >= 40) return false;
            std::unique_lock lock(stopLock_);
            // This wait both paces the reply and ends it early: wait_for returns the value of
            // stopping_, so a plain time-out gives false and a byte is written, while tear-down
            // gives true at once and the reply is broken off.
            if (stopped_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
              return false;
            }
            return sink.write("x", 1);
          });
    });
    // Binding comes before the background thread starts, so the port is known and fixed by the
    // time a test builds its first URL.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = awc_test::ListenInBackground(server_);
  }
  // The flag is set under the lock so that a provider about to wait cannot miss the notification.
  // Waking the providers first lets the server's threads finish promptly, and the join must come
  // before the members those handlers use are destroyed. If SetUp failed before starting the
  // thread, there is nothing to join.
  void TearDown() override {
    {
      std::lock_guard lock(stopLock_);
      stopping_ = true;
    }
    stopped_.notify_all();
    server_.stop();
    if (thread_.joinable()) thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex stopLock_;  // guards stopping_, which ends the trickling replies at tear-down
  std::condition_variable stopped_;
  bool stopping_ = false;
};

}  // namespace

TEST_F(TransferServerTest, PostSendsAnHttp10FormAndTakesTheReplyBytes) {
  TVTransfer transfer;
  std::string text = "old";
  // The dot in the value is escaped too, so 1.102 travels as 1%2E102. Both Buffer and the caller's
  // text must receive the complete reply.
  transfer.Post(Url("/echo"), {"ver=1.102"}, text);
  const std::string expected =
      "POST|HTTP/1.0|Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)|"
      "application/x-www-form-urlencoded|ver=1%2E102|" +
      std::string("\0\xFF", 2);
  EXPECT_EQ(transfer.Buffer, expected);
  EXPECT_EQ(text, expected);
}

// A field is split at its first equals sign: the name goes out as it is and only the rest is
// encoded. In the second row the name a:1;k keeps its punctuation, while the value's second equals
// sign becomes %3D, its semicolon %3B and its line end %0D%0A. A field without an equals sign is
// sent unchanged.
TEST_F(TransferServerTest, FormBodyEncodesValuesOnly) {
  struct Case {
    std::vector<std::string> fields;
    std::string body;
  };
  const Case cases[] = {
      {{"comment=a b&c"}, "comment=a+b%26c"},
      {{"a:1;k=\xC3\xA9=;\r\n"}, "a:1;k=%C3%A9%3D%3B%0D%0A"},
      {{"empty=", "x=1", "noequals"}, "empty=&x=1&noequals"},
      {{"Za09=Za09"}, "Za09=Za09"},
  };
  for (const Case& c : cases) {
    TVTransfer transfer;
    std::string text;
    transfer.Post(Url("/echo"), c.fields, text);
    // The bars on both sides make the match cover the whole body, so extra characters before or
    // after it would fail.
    EXPECT_NE(text.find("|" + c.body + "|"), std::string::npos) << c.body << " in " << text;
  }
}

TEST_F(TransferServerTest, FailedPostsLeaveBufferAsItWas) {
  // The server has no handler for /absent and answers 404 by itself; together with /missing and
  // /moved this covers error replies with and without a handler, and a redirect.
  for (const char* path : {"/missing", "/moved", "/absent"}) {
    TVTransfer transfer;
    transfer.Buffer = "before";
    std::string text = "text before";
    transfer.Post(Url(path), {"ver=1"}, text);
    EXPECT_EQ(transfer.Buffer, "before") << path;
    EXPECT_EQ(text, "text before") << path;
  }
}

// A 204 has no body, yet it counts as a success: Buffer and text are overwritten with nothing,
// where a failure would have left "before" in both.
TEST_F(TransferServerTest, AnyTwoHundredStatusIsSuccess) {
  TVTransfer transfer;
  transfer.Buffer = "before";
  std::string text = "before";
  transfer.Post(Url("/empty"), {"ver=1"}, text);
  EXPECT_EQ(transfer.Buffer, "");
  EXPECT_EQ(text, "");
}

TEST_F(TransferServerTest, AReplyOverTheSizeLimitCountsAsNoReply) {
  // The 6 is the length of "before": the reply one byte too long is dropped whole rather than cut
  // to the limit, so Buffer keeps its old content.
  const std::pair<const char*, std::size_t> cases[] = {{"/at-limit", kMaxReplyBytes}, {"/over-limit", 6}};
  for (const auto& [path, bufferBytes] : cases) {
    TVTransfer transfer;
    transfer.Buffer = "before";
    std::string text;
    transfer.Post(Url(path), {"ver=1"}, text);
    EXPECT_EQ(transfer.Buffer.size(), bufferBytes) << path;
  }
}

// Bytes keep moving, so the read time-out never fires; the deadline ends the exchange, as a failure.
TEST_F(TransferServerTest, AServerThatTricklesItsReplyFailsAtTheDeadline) {
  TVTransfer transfer;
  // The default is checked before it is replaced by a shorter deadline that keeps the test quick.
  EXPECT_EQ(transfer.Http.Deadline(), kExchangeDeadlineMs);
  transfer.Http.SetDeadline(1500);
  transfer.Buffer = "before";
  std::string text = "text before";
  const auto start = std::chrono::steady_clock::now();
  transfer.Post(Url("/trickle"), {"ver=1"}, text);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(transfer.Buffer, "before");
  EXPECT_EQ(text, "text before");
  // The lower bound leaves 100 ms of slack under the 1500 ms deadline. The upper one lies well
  // below the 8 s or so the server would go on trickling, so only the deadline can explain an end
  // in between.
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::milliseconds(4500));  // under the read time-out of 5000 ms
}

TEST(TVTransferTest, PostWithNothingListeningOrAnUnusableUrlFails) {
  const SilentListener closed(false);
  // The three addresses fail in different ways: a refused connection, a scheme other than HTTP,
  // and text that is no URL. Buffer starts out empty, so the contents of the local file would show
  // up in it if they were read.
  for (const std::string& url :
       {closed.Url(), std::string("file:///etc/hostname"), std::string("not a url")}) {
    TVTransfer transfer;
    std::string text;
    transfer.Post(url, {"ver=1"}, text);
    EXPECT_EQ(transfer.Buffer, "") << url;
    EXPECT_EQ(text, "") << url;
  }
}

// The read time-out set here (not the 5000 ms default) ends the wait for a server that never answers.
TEST(TVTransferTest, PostToAServerThatNeverAnswersEndsAtTheReadTimeout) {
  // The kernel completes the connection from the listen backlog without an accept, so connecting
  // succeeds and the wait for a reply is what has to time out.
  const SilentListener silent(true);
  TVTransfer transfer;
  transfer.SetTimeout(1000);
  transfer.Buffer = "before";
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  transfer.Post(silent.Url(), {"ver=1"}, text);
  const auto waited = std::chrono::steady_clock::now() - start;
  // The bounds bracket the 1000 ms set above: at least 900 shows that the client really waited,
  // and under 4000 rules out the 5000 ms default.
  EXPECT_EQ(transfer.Buffer, "before");
  EXPECT_GE(waited, std::chrono::milliseconds(900));
  EXPECT_LT(waited, std::chrono::milliseconds(4000));
}

// A key and a self-signed certificate for 127.0.0.1, made for one test: no trusted authority
// signed it.
struct SelfSignedIdentity {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();

  SelfSignedIdentity() {
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    // Valid from now for 3600 seconds, so the dates give a client no reason to refuse it.
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    // Issuer and subject are the same name and the certificate's own key signs it, which makes it
    // self-signed. Signing comes last because the signature covers the fields set before it.
    X509_set_issuer_name(certificate, name);
    X509_sign(certificate, key, EVP_sha256());
  }
  ~SelfSignedIdentity() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
  SelfSignedIdentity(const SelfSignedIdentity&) = delete;
  SelfSignedIdentity& operator=(const SelfSignedIdentity&) = delete;
};

// The server answers a client that skips the check, so the refusal is the certificate check's.
TEST(TVTransferTest, PostRefusesAnUntrustedCertificate) {
  SelfSignedIdentity identity;
  httplib::SSLServer server(identity.certificate, identity.key);
  server.Post("/init.php", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("reply", "text/plain");
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread thread = awc_test::ListenInBackground(server);

  // This client with verification off is the control: its reply proves that the port, the handler
  // and the TLS handshake work before the checked client is tried.
  httplib::SSLClient unchecked("127.0.0.1", port);
  unchecked.enable_server_certificate_verification(false);
  const auto direct = unchecked.Post("/init.php", "ver=1", "application/x-www-form-urlencoded");
  ASSERT_TRUE(direct);
  EXPECT_EQ(direct->body, "reply");

  TVTransfer transfer;
  transfer.Buffer = "before";
  std::string text;
  transfer.Post("https://127.0.0.1:" + std::to_string(port) + "/init.php", {"ver=1"}, text);
  EXPECT_EQ(transfer.Buffer, "before");
  // The stop makes the listening loop return; without it the join would wait forever.
  server.stop();
  thread.join();
}
