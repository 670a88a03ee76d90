// probe against real servers on 127.0.0.1: a good stream, an ICY server, a playlist, a video file,
// a redirect, a 404, an HTML page instead of audio, a server that never answers, a refused port.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <sstream>
#include <thread>

#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"
#include "tools/awc-catalog/CatalogProbe.h"
#include "tools/awc-catalog/CatalogTool.h"

namespace {

using awc::catalog::AddressKind;
using awc::catalog::ContentKind;
using awc::catalog::ProbeVerdict;

// Five MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz (417 bytes each).
std::string Mp3Frames() {
  std::string frames;
  for (int i = 0; i < 5; ++i) {
    // A frame without padding takes 144 * 128000 / 44100 = 417.96 bytes, cut to 417. Only the four
    // header bytes are set; the zeros after them fill the frame, so the next header starts where a
    // parser expects it.
    std::string frame(417, '\0');
    frame[0] = static_cast<char>(0xFF);
    frame[1] = static_cast<char>(0xFB);
    frame[2] = static_cast<char>(0x90);
    frame[3] = static_cast<char>(0x64);
    frames += frame;
  }
  return frames;
}

// The length 4 is passed because the literal starts with zero bytes, which would otherwise end the
// string at once. The size field 0x20 says 32 bytes, and 4 + 8 + 20 make exactly that, so the box
// is complete.
const std::string kMp4Start = std::string("\0\0\0\x20", 4) + "ftypisom" + std::string(20, '\0');

// A listening socket on a free port of 127.0.0.1. Nothing accepts its connections, so a request
// to it is connected by the kernel and then never answered.
class SilentListener {
 public:
  SilentListener() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero here, which makes bind pick a free one; getsockname below reads back
    // which it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // From here the kernel completes handshakes into the backlog without any accept, so a client
    // gets connected and then waits for an answer.
    listen(fd_, 16);
    socklen_t length = sizeof address;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentListener() { close(fd_); }
  int port() const { return port_; }
  int fd() const { return fd_; }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Answers each connection as a SHOUTcast v1 server does: "ICY 200 OK", its headers, then audio.
class IcyServer {
 public:
  IcyServer() {
    thread_ = std::thread([this] {
      while (true) {
        const int client = accept(listener_.fd(), nullptr, nullptr);
        // Both ways out are needed: accept fails once the destructor shuts the listener down, and
        // the flag catches a connection that slips in just before that.
        if (client < 0 || stopping_) {
          if (client >= 0) close(client);
          return;
        }
        char request[2048];
        // The request is read but not looked at, since the answer is the same for any path.
        // Closing a socket with unread bytes could reset the connection and lose the answer on its
        // way.
        [[maybe_unused]] const auto got = read(client, request, sizeof request);
        const std::string answer =
            "ICY 200 OK\r\nicy-name:Shout Test\r\nicy-br:64\r\ncontent-type:audio/mpeg\r\n\r\n" +
            Mp3Frames() + Mp3Frames();
        [[maybe_unused]] const auto sent = write(client, answer.data(), answer.size());
        close(client);
      }
    });
  }
  ~IcyServer() {
    // The flag goes first so that the thread, once woken from accept, sees it. The shutdown ends
    // the blocking accept; without it the join would wait forever. The listener's descriptor is
    // closed only after this body, when the thread no longer uses it.
    stopping_ = true;
    shutdown(listener_.fd(), SHUT_RDWR);
    thread_.join();
  }
  int port() const { return listener_.port(); }

 private:
  SilentListener listener_;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

// Runs one HTTP server per test on a free port, with a path for each kind of answer the prober has
// to judge. A path without a handler gets a 404, which the tests use for missing files. The
// counters serve only /slow.mp4 and start at zero in each test, as each has its own fixture
// object.
class CatalogProbe : public testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/good.mp3", [](const httplib::Request&, httplib::Response& response) {
      response.set_header("icy-name", "Test Radio");
      response.set_header("icy-br", "128");
      // The provider is called again after each write, so the body has no end. A probe of this
      // address must stop by itself once it has read enough.
      response.set_chunked_content_provider("audio/mpeg", [](size_t, httplib::DataSink& sink) {
        static const std::string frames = Mp3Frames();
        return sink.write(frames.data(), frames.size());  // endless, until the client hangs up
      });
    });
    server_.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<!DOCTYPE html><html><body>Listen on our web player</body></html>", "text/html");
    });
    server_.Get("/live.m3u8", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=800000\nlow.m3u8\n",
                           "application/vnd.apple.mpegurl");
    });
    server_.Get("/list.pls", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("[playlist]\nFile1=http://127.0.0.1/stream\n", "audio/x-scpls");
    });
    server_.Get("/film.mp4", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(kMp4Start, "video/mp4");
    });
    server_.Get("/moved.mp4", [](const httplib::Request&, httplib::Response& response) {
      response.set_redirect("/film.mp4");
    });
    server_.Get("/slow.mp4", [this](const httplib::Request&, httplib::Response& response) {
      const int now = ++inFlight_;
      // Raises the recorded maximum to now without a lock. A failed exchange reloads seen with the
      // current maximum, so the loop ends either when now is stored or when another thread has
      // recorded at least as much.
      int seen = maxInFlight_;
      while (now > seen && !maxInFlight_.compare_exchange_weak(seen, now)) {
      }
      // Held until another request overlaps it, however late the prober starts that one, then a
      // while longer, in which a third would be counted if the limit let one through.
      awc_test::WaitUntil([this] { return inFlight_ >= 2; }, std::chrono::seconds(2));
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      // Counted out before the answer is sent. Otherwise the client could finish this request and
      // start its next one while this one still counted, and a correct limit of 2 would show as 3.
      --inFlight_;
      response.set_content(kMp4Start, "video/mp4");
    });
    // Binding before the thread starts makes the port known to Url() as soon as SetUp returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
  }
  void TearDown() override {
    // Stopping makes the listening call return, so the join can finish. The thread must be joined
    // before the fixture goes, because destroying a joinable std::thread ends the program.
    server_.stop();
    thread_.join();
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  awc::catalog::ProbeOptions Options() const {
    awc::catalog::ProbeOptions options;
    // A second is plenty on the loopback interface and keeps the wait for the silent server short.
    // A test whose answers are held back must raise timeout_ms.
    options.connect_timeout_ms = 1000;
    options.timeout_ms = 1000;
    return options;
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::atomic<int> inFlight_{0};
  std::atomic<int> maxInFlight_{0};
};

TEST_F(CatalogProbe, JudgesEachAddressByItsAnswer) {
  SilentListener silent;
  IcyServer icy;
  int refusedPort = 0;
  {
    // Opened and closed at once: the port was free a moment ago and now has no listener, so a
    // connection to it is refused.
    SilentListener closed;
    refusedPort = closed.port();
  }
  struct Case {
    AddressKind kind;
    std::string url;
    ProbeVerdict verdict;
    // Zero where no HTTP answer came at all: silent server, refused port, malformed URL.
    long status;
    ContentKind looks;
    std::string icy_name;
    std::string icy_bitrate;
    // A part of the expected reason, or empty when the reason must be empty. The case for the
    // refused port leaves out the first letter of "onnect" so that either capitalisation matches.
    std::string reason;
  };
  const std::string silentUrl = "http://127.0.0.1:" + std::to_string(silent.port()) + "/stream";
  const Case cases[] = {
      {AddressKind::Radio, Url("/good.mp3"), ProbeVerdict::Live, 200, ContentKind::Audio, "Test Radio", "128",
       ""},
      {AddressKind::Radio, "http://127.0.0.1:" + std::to_string(icy.port()) + "/", ProbeVerdict::Live, 200,
       ContentKind::Audio, "Shout Test", "64", ""},
      {AddressKind::Radio, Url("/live.m3u8"), ProbeVerdict::Live, 200, ContentKind::Hls, "", "", ""},
      {AddressKind::Radio, Url("/list.pls"), ProbeVerdict::Live, 200, ContentKind::Playlist, "", "", ""},
      {AddressKind::Tv, Url("/live.m3u8"), ProbeVerdict::Live, 200, ContentKind::Hls, "", "", ""},
      {AddressKind::Trailer, Url("/film.mp4"), ProbeVerdict::Live, 200, ContentKind::Video, "", "", ""},
      {AddressKind::Trailer, Url("/moved.mp4"), ProbeVerdict::Live, 200, ContentKind::Video, "", "", ""},
      {AddressKind::Trailer, Url("/live.m3u8"), ProbeVerdict::Doubtful, 200, ContentKind::Hls, "", "",
       "answers with hls instead of video"},
      {AddressKind::Radio, Url("/page.html"), ProbeVerdict::Doubtful, 200, ContentKind::Html, "", "",
       "answers with html instead of audio, a playlist or HLS"},
      {AddressKind::Radio, Url("/missing.mp3"), ProbeVerdict::Dead, 404, ContentKind::Empty, "", "",
       "HTTP status 404"},
      {AddressKind::Radio, silentUrl, ProbeVerdict::Dead, 0, ContentKind::Empty, "", "", "timed out"},
      {AddressKind::Radio, "http://127.0.0.1:" + std::to_string(refusedPort) + "/", ProbeVerdict::Dead, 0,
       ContentKind::Empty, "", "", "onnect"},
      {AddressKind::Radio, "not a url", ProbeVerdict::Dead, 0, ContentKind::Empty, "", "",
       "not a well-formed http or https URL"},
  };
  std::vector<awc::catalog::ProbeTarget> targets;
  for (const auto& c : cases) targets.push_back({c.kind, "target", c.url, {}});

  const auto results = awc::catalog::ProbeAddresses(targets, Options());
  // Asserted, not just expected, because the loop indexes cases by the position in results. The
  // results must also come in the order of the targets, whichever probe ends first; the URL
  // comparison checks that.
  ASSERT_EQ(results.size(), std::size(cases));
  for (std::size_t i = 0; i < results.size(); ++i) {
    const auto& r = results[i];
    const auto& c = cases[i];
    SCOPED_TRACE(c.url);
    EXPECT_EQ(r.target.url, c.url);
    EXPECT_EQ(r.verdict, c.verdict) << r.reason;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.looks, c.looks);
    EXPECT_EQ(r.icy_name, c.icy_name);
    EXPECT_EQ(r.icy_bitrate, c.icy_bitrate);
    if (c.reason.empty()) {
      EXPECT_EQ(r.reason, "");
    } else {
      EXPECT_NE(r.reason.find(c.reason), std::string::npos) << r.reason;
    }
  }
  const std::string report = awc::catalog::FormatProbeReport(results);
  // Ten fields separated by tabs, the last one being the reason, which is empty for a live
  // address; hence the tab right before the line's end.
  EXPECT_NE(report.find("live\tradio\t200\taudio/mpeg\tTest Radio\t128\taudio\ttarget\t" + Url("/good.mp3") +
                        "\t\n"),
            std::string::npos)
      << report;
  // Must follow the table above. The dead are the 404, the silent server, the refused port and the
  // malformed URL; the doubtful are the HLS trailer and the HTML page; the other seven are live.
  EXPECT_NE(report.find("\nprobed 13 addresses: 7 live, 4 dead, 2 doubtful\n"), std::string::npos) << report;
}

TEST_F(CatalogProbe, KeepsToThePerHostLimit) {
  // Six requests to one host, so there is always more work waiting than the limit of 2 lets
  // through.
  std::vector<awc::catalog::ProbeTarget> targets(6, {AddressKind::Trailer, "slow", Url("/slow.mp4"), {}});
  auto options = Options();
  // The handler may hold a request for 2 s of waiting plus 0.3 s, so the 1000 ms of Options()
  // could turn a slow answer into a dead one.
  options.timeout_ms = 5000;
  options.max_per_host = 2;
  const auto results = awc::catalog::ProbeAddresses(targets, options);
  EXPECT_TRUE(std::all_of(results.begin(), results.end(),
                          [](const auto& r) { return r.verdict == ProbeVerdict::Live; }));
  // Equality checks both sides: 3 would mean the limit was passed, 1 that the prober never ran two
  // requests at once.
  EXPECT_EQ(maxInFlight_.load(), 2);
}

TEST_F(CatalogProbe, ProbesTheAddressesOfACatalogFromTheCommandLine) {
  TempDir sources;
  // Each source table starts with a header row naming its columns. One row in each of the three
  // address tables gives three addresses: a live radio stream, a live TV playlist and a trailer
  // whose path has no handler.
  WriteFile(sources.path() / "radio_genres.tsv", "category\tgenres\nNews\t\n");
  WriteFile(sources.path() / "radio.tsv",
            "id\tstation\tgenres\tbitrate\turl\tcategory\ttree_genres\tsource\n"
            "1\tLocal FM\tNews\t128\t" +
                Url("/good.mp3") + "\tNews\t\ttest\n");
  WriteFile(sources.path() / "tv_genres.tsv", "genre\nNews\n");
  WriteFile(sources.path() / "tv.tsv",
            "station\tdescr\tgenre\turl\tsource\nLocal TV\tnews\tNews\t" + Url("/live.m3u8") + "\ttest\n");
  WriteFile(sources.path() / "trailer_genres.tsv", "genre\nComedy\n");
  WriteFile(sources.path() / "trailers.tsv",
            "genre\ttitle\trdate\tres\turl\tcredit\tsource\nComedy\tGone\t2001-01-01\t480p\t" +
                Url("/gone.mp4") + "\tc\ttest\n");

  auto run = [](const std::vector<std::string>& args, std::string& out) {
    std::istringstream in;
    std::ostringstream outStream, err;
    const int code = awc::catalog::RunCatalogTool(args, in, outStream, err);
    out = outStream.str();
    return code;
  };
  const std::string dir = sources.path().string();
  std::string out;
  // The one dead trailer is enough for exit code 1, though the other two addresses are live.
  EXPECT_EQ(run({"probe", "--sources", dir, "--timeout", "2000"}, out), 1);
  EXPECT_NE(out.find("\ndead\ttrailer\t404\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\nprobed 3 addresses: 2 live, 1 dead, 0 doubtful\n"), std::string::npos) << out;

  // With --only tv the dead trailer is not probed, so the same sources now give exit code 0.
  EXPECT_EQ(run({"probe", "--sources", dir, "--only", "tv", "--per-host", "1", "--jobs", "1"}, out), 0);
  EXPECT_NE(out.find("\nlive\ttv\t200\t"), std::string::npos) << out;
  EXPECT_NE(out.find("\nprobed 1 addresses: 1 live, 0 dead, 0 doubtful\n"), std::string::npos) << out;
}

}  // namespace
