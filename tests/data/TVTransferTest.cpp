#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "data/TVDataUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/resources/PlatformResources.h"

using namespace std::string_literals;

namespace {

const std::string kTestKey = "TestKeyPhrase16!";

std::string Fixture(const std::string& name) {
  std::ifstream file(std::string(AWC_FIXTURES_DIR) + "/data/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A socket bound to a free port on 127.0.0.1; listening, it completes connections but never
// accepts or answers them.
class SilentListener {
 public:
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
    server_.Post("/moved", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/echo", 302);
      response.set_content("moved", "text/plain");
    });
    server_.Post("/empty",
                 [](const httplib::Request&, httplib::Response& response) { response.status = 204; });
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
            if (stopped_.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping_; })) {
              return false;
            }
            return sink.write("x", 1);
          });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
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
  transfer.Post(Url("/echo"), {"ver=1.102"}, text);
  const std::string expected =
      "POST|HTTP/1.0|Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)|"
      "application/x-www-form-urlencoded|ver=1%2E102|" +
      std::string("\0\xFF", 2);
  EXPECT_EQ(transfer.Buffer, expected);
  EXPECT_EQ(text, expected);
}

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
    EXPECT_NE(text.find("|" + c.body + "|"), std::string::npos) << c.body << " in " << text;
  }
}

TEST_F(TransferServerTest, FailedPostsLeaveBufferAsItWas) {
  for (const char* path : {"/missing", "/moved", "/absent"}) {
    TVTransfer transfer;
    transfer.Buffer = "before";
    std::string text = "text before";
    transfer.Post(Url(path), {"ver=1"}, text);
    EXPECT_EQ(transfer.Buffer, "before") << path;
    EXPECT_EQ(text, "text before") << path;
  }
}

TEST_F(TransferServerTest, AnyTwoHundredStatusIsSuccess) {
  TVTransfer transfer;
  transfer.Buffer = "before";
  std::string text = "before";
  transfer.Post(Url("/empty"), {"ver=1"}, text);
  EXPECT_EQ(transfer.Buffer, "");
  EXPECT_EQ(text, "");
}

TEST_F(TransferServerTest, AReplyOverTheSizeLimitCountsAsNoReply) {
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
  EXPECT_EQ(transfer.Http.Deadline(), kExchangeDeadlineMs);
  transfer.Http.SetDeadline(1500);
  transfer.Buffer = "before";
  std::string text = "text before";
  const auto start = std::chrono::steady_clock::now();
  transfer.Post(Url("/trickle"), {"ver=1"}, text);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(transfer.Buffer, "before");
  EXPECT_EQ(text, "text before");
  EXPECT_GE(waited, std::chrono::milliseconds(1400));
  EXPECT_LT(waited, std::chrono::milliseconds(4500));  // under the read time-out of 5000 ms
}

TEST(TVTransferTest, PostWithNothingListeningOrAnUnusableUrlFails) {
  const SilentListener closed(false);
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
  const SilentListener silent(true);
  TVTransfer transfer;
  transfer.SetTimeout(1000);
  transfer.Buffer = "before";
  std::string text;
  const auto start = std::chrono::steady_clock::now();
  transfer.Post(silent.Url(), {"ver=1"}, text);
  const auto waited = std::chrono::steady_clock::now() - start;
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
    X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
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
  std::thread thread([&] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));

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
  server.stop();
  thread.join();
}

struct FrameCase {
  std::string buffer;
  bool framed;
  std::string inner;
};

class UnwrapFrameTest : public testing::TestWithParam<FrameCase> {};

TEST_P(UnwrapFrameTest, Markers) {
  TVTransfer transfer;
  transfer.Buffer = GetParam().buffer;
  EXPECT_EQ(transfer.UnwrapFrame("AirwaveConsole", "AirwaveConsole"), GetParam().framed);
  EXPECT_EQ(transfer.Buffer, GetParam().inner);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnwrapFrameTest,
    testing::Values(FrameCase{"AirwaveConsole:BeginAirwaveConsole:End", true, ""},
                    FrameCase{"AirwaveConsole:Beginx\0yAirwaveConsole:End"s, true, "x\0y"s},
                    FrameCase{"AirwaveConsole:BeginaAirwaveConsole:EndbAirwaveConsole:End", true,
                              "aAirwaveConsole:Endb"},
                    FrameCase{" AirwaveConsole:BeginxAirwaveConsole:End", false,
                              " AirwaveConsole:BeginxAirwaveConsole:End"},
                    FrameCase{"\xEF\xBB\xBF"
                              "AirwaveConsole:BeginxAirwaveConsole:End",
                              false,
                              "\xEF\xBB\xBF"
                              "AirwaveConsole:BeginxAirwaveConsole:End"},
                    FrameCase{"AirwaveConsole:BeginxAirwaveConsole:End\r\n", false,
                              "AirwaveConsole:BeginxAirwaveConsole:End\r\n"},
                    FrameCase{"AirwaveConsole:BeginxAIRWAVECONSOLE:END", false,
                              "AirwaveConsole:BeginxAIRWAVECONSOLE:END"},
                    FrameCase{"AirwaveConsole:Begin", false, "AirwaveConsole:Begin"},
                    FrameCase{"", false, ""}));

TEST(TVTransferTest, UnwrapFrameWithOverlappingMarkers) {
  TVTransfer transfer;
  transfer.Buffer = "X:BeginX:End";
  EXPECT_TRUE(transfer.UnwrapFrame("X", "X"));
  EXPECT_EQ(transfer.Buffer, "");
  transfer.Buffer = "AB:Begin:End";
  EXPECT_TRUE(transfer.UnwrapFrame("AB", "Begin"));  // "Begin:End" overlaps "AB:Begin"
  EXPECT_EQ(transfer.Buffer, "");
}

TEST(TVTransferTest, XorWithKey) {
  std::string text = "unchanged";
  TVTransfer::XorWithKey("", kTestKey, text);
  EXPECT_EQ(text, "");
  const std::string data = std::string(16, '\0') + "\x01";
  TVTransfer::XorWithKey(data, kTestKey, text);
  EXPECT_EQ(text.size(), 17u);
  EXPECT_EQ(text.substr(0, 16), kTestKey);
  EXPECT_EQ(text[16], static_cast<char>(kTestKey[0] ^ 1));
  std::string back;
  TVTransfer::XorWithKey(text, kTestKey, back);
  EXPECT_EQ(back, data);
  EXPECT_THROW(TVTransfer::XorWithKey("data", "", text), std::invalid_argument);
}

// Long data goes through the whole-block path; keys of any length repeat byte by byte.
TEST(TVTransferTest, XorWithKeyMatchesByteByByteOnLongData) {
  std::string data;
  for (int i = 0; i < 5000; ++i) data += static_cast<char>(i * 131 % 256);
  for (const std::string& key :
       {kTestKey, std::string("k"), std::string("abc"), std::string(600, '\x5A') + "q"}) {
    std::string expected = data;
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<char>(expected[i] ^ key[i % key.size()]);
    std::string text;
    TVTransfer::XorWithKey(data, key, text);
    EXPECT_EQ(text, expected) << key.size();
  }
}

TEST(TVTransferTest, PackedCatalogPipeline) {
  platform::RegisterResource("DATA_TEST_PACKED", Fixture("packed-catalog.bin"));
  TVTransfer transfer;
  std::string text;
  transfer.LoadResource("DATA_TEST_PACKED", text);
  EXPECT_EQ(text, Fixture("packed-catalog.bin"));
  transfer.Inflate();
  transfer.Descramble(kTestKey, text);
  EXPECT_EQ(
      text,
      "___begin_Pop/Rock\r\n0\r\nOldies\r\n1\r\n80s\r\n2\r\nDisco\r\n___end\r\n___begin_News\r\n___end");
  const TVArr3Ptr catalog = TVDataMng().ReadText(transfer.Buffer);
  EXPECT_EQ(catalog->GetGroup("pop/rock")->GetValue("2"), "Disco");
  platform::UnregisterResource("DATA_TEST_PACKED");
  EXPECT_THROW(transfer.LoadResource("DATA_TEST_PACKED", text), platform::EResourceNotFound);
}

TEST(TVTransferTest, InflateEdges) {
  const std::string packed = Fixture("packed-catalog.bin");
  std::string full;
  {
    TVTransfer transfer;
    transfer.Buffer = packed;
    transfer.Inflate();
    full = transfer.Buffer;
    ASSERT_FALSE(full.empty());
  }
  TVTransfer transfer;
  transfer.Inflate();
  EXPECT_EQ(transfer.Buffer, "");

  transfer.Buffer = packed + "trailing bytes";
  transfer.Inflate();
  EXPECT_EQ(transfer.Buffer, full);

  // Cut short: whatever was decoded before the input ran out, a prefix of the whole.
  for (std::size_t keep : {std::size_t{2}, std::size_t{40}, packed.size() - 4, packed.size() - 1}) {
    transfer.Buffer = packed.substr(0, keep);
    transfer.Inflate();
    EXPECT_EQ(full.compare(0, transfer.Buffer.size(), transfer.Buffer), 0) << keep;
    if (keep >= packed.size() - 4) {
      EXPECT_EQ(transfer.Buffer, full) << keep;
    }
  }
}

TEST(TVTransferTest, InflateOfDamagedStreamsIsADecompressionError) {
  for (const std::string& bad : {Fixture("bad-checksum.bin"), Fixture("damaged-block.bin"),
                                 std::string("plain text"), std::string("\x1f\x8b\x08\x00", 4)}) {
    TVTransfer transfer;
    transfer.Buffer = bad;
    EXPECT_THROW(transfer.Inflate(), EDecompressError);
  }
}

// A small stream can inflate a thousandfold; with a limit, output past it is refused, not kept.
TEST(TVTransferTest, InflateWithALimitRefusesOutputPastIt) {
  constexpr std::size_t kLimit = 1024 * 1024;
  struct Case {
    std::size_t inflatedBytes;
    bool fits;
  };
  const Case cases[] = {{0, true}, {kLimit, true}, {kLimit + 1, false}, {128 * kLimit, false}};
  for (const Case& c : cases) {
    const std::string original(c.inflatedBytes, '\0');
    uLongf size = compressBound(original.size());
    std::string packed(size, '\0');
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                        reinterpret_cast<const Bytef*>(original.data()), original.size(), 9),
              Z_OK);
    packed.resize(size);
    TVTransfer transfer;
    transfer.Buffer = packed;
    if (c.fits) {
      transfer.Inflate(kLimit);
      EXPECT_EQ(transfer.Buffer.size(), c.inflatedBytes);
    } else {
      EXPECT_THROW(transfer.Inflate(kLimit), EDecompressError) << c.inflatedBytes;
    }
  }
}

TEST(TVTransferTest, InflatesBeyondOnePiece) {
  std::string big;
  for (int i = 0; i < 300000; ++i) big += static_cast<char>('a' + i % 26);
  uLongf size = compressBound(big.size());
  std::string packed(size, '\0');
  ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                      reinterpret_cast<const Bytef*>(big.data()), big.size(), 9),
            Z_OK);
  packed.resize(size);
  TVTransfer transfer;
  transfer.Buffer = packed;
  transfer.Inflate();
  EXPECT_EQ(transfer.Buffer, big);
}
