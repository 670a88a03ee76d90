#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "guide/GuideSource.h"
#include "tests/guide/GuideTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

using guide::GuideStatus;
using guide_test::Describe;
using guide_test::kNow;

const std::string kSample = AWC_FIXTURES_DIR "/guide/sample.xml";
const std::string kSampleGzip = AWC_FIXTURES_DIR "/guide/sample.xml.gz";

// The fixture as of 12:00 in its +0100, in UTC.
const std::string kSampleKept =
    "north.example [North One|North 1 HD]: 09 10:00-09 11:30 Morning & More; 09 11:30-09 13:00 Cooking Live;"
    " 09 13:00-09 14:30 Afternoon Film; 09 22:30-10 00:00 Late Night;\n"
    "sud.example [T\u00e9l\u00e9 Sud]: 09 11:00-09 12:00 Le Journal de l'\u00e9t\u00e9; 09 12:00-09 12:15 "
    "M\u00e9t\u00e9o; 09 12:15-09 14:00 Cin\u00e9ma;\n";
const std::string kSampleSummary = "7 programmes of the next 48 hours on 2 channels (7 in the guide)";

TEST(GuideFileTest, ReadsAPlainOrAGzipFile) {
  for (const std::string& file : {kSample, kSampleGzip}) {
    const guide::GuideLoad load = guide::LoadGuideFile(file, kNow);
    EXPECT_EQ(load.status, GuideStatus::kComplete);
    EXPECT_EQ(load.message, "guide " + file + ": " + kSampleSummary);
    EXPECT_EQ(Describe(*load.guide), kSampleKept);
  }
}

TEST(GuideFileTest, SaysWhatWentWrongWithAFile) {
  TempDir folder;
  const guide::GuideLoad missing = guide::LoadGuideFile(folder.path() / "none.xml", kNow);
  EXPECT_EQ(missing.status, GuideStatus::kUnavailable);
  EXPECT_EQ(missing.message,
            "guide " + (folder.path() / "none.xml").string() + ": cannot open it: No such file or directory");
  EXPECT_EQ(missing.guide->ChannelCount(), 0u);

  const std::string gzip = ReadFile(kSampleGzip);
  WriteFile(folder.path() / "cut.xml.gz", gzip.substr(0, gzip.size() * 3 / 4));
  const guide::GuideLoad cut = guide::LoadGuideFile(folder.path() / "cut.xml.gz", kNow);
  EXPECT_EQ(cut.status, GuideStatus::kIncomplete);
  EXPECT_NE(cut.message.find(": the gzip data ends early, after 500 bytes; kept "), std::string::npos)
      << cut.message;
  EXPECT_GT(cut.guide->ProgrammeCount(), 0u);

  const guide::GuideLoad cancelled = guide::LoadGuideFile(kSample, kNow, [] { return true; });
  EXPECT_EQ(cancelled.status, GuideStatus::kUnavailable);
  EXPECT_EQ(cancelled.message, "guide " + kSample + ": its reading was cancelled");
}

class GuideDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const auto& [path, file] :
         {std::pair{"/guide.xml", kSample}, std::pair{"/guide.xml.gz", kSampleGzip}}) {
      server_.Get(path, [bytes = ReadFile(file)](const httplib::Request&, httplib::Response& response) {
        response.set_content(bytes, "application/octet-stream");
      });
    }
    server_.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
      response.set_redirect(Url("/guide.xml.gz"));
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      response.set_content("<tv></tv>", "text/xml");
    });
    // The bytes before the third programme, then the connection closes without the end of the
    // chunked body.
    server_.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset > 0) return false;
        const std::string bytes = ReadFile(kSample);
        return sink.write(bytes.data(), bytes.find("<programme start=\"20240309140000"));
      });
    });
    // A byte every 100 ms, for ever.
    server_.Get("/trickle", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("text/xml", [this](std::size_t, httplib::DataSink& sink) {
        trickling_ = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return sink.write(" ", 1);
      });
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
  }
  void TearDown() override {
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> trickling_{false};
};

TEST_F(GuideDownloadTest, ReadsAGuideAsItArrivesPlainOrGzipFollowingRedirects) {
  for (const std::string& url : {Url("/guide.xml"), Url("/guide.xml.gz"), Url("/moved")}) {
    const guide::GuideLoad load = guide::LoadGuide(url, kNow);
    EXPECT_EQ(load.status, GuideStatus::kComplete);
    EXPECT_EQ(load.message, "guide " + url + ": " + kSampleSummary);
    EXPECT_EQ(Describe(*load.guide), kSampleKept);
  }
}

TEST_F(GuideDownloadTest, KeepsWhatArrivedBeforeADownloadBrokeOff) {
  const guide::GuideLoad broken = guide::DownloadGuide(Url("/broken"), kNow);
  EXPECT_EQ(broken.status, GuideStatus::kIncomplete);
  EXPECT_EQ(broken.message.substr(0, broken.message.find(";")),
            "guide " + Url("/broken") +
                ": its download broke off after 1240 bytes (the server failed, went quiet or sent more than "
                "2048 MiB)");
  EXPECT_EQ(Describe(*broken.guide),
            "north.example [North One|North 1 HD]: 09 10:00-09 11:30 Morning & More; 09 11:30-09 13:00 "
            "Cooking Live;"
            "\nsud.example [T\u00e9l\u00e9 Sud]:\n");

  const guide::GuideLoad missing = guide::DownloadGuide(Url("/missing"), kNow);
  EXPECT_EQ(missing.status, GuideStatus::kUnavailable);
  EXPECT_EQ(missing.message, "guide " + Url("/missing") + ": it could not be downloaded");
}

TEST_F(GuideDownloadTest, ACancelCheckOrTheDeadlineEndsADownload) {
  std::atomic<bool> cancelled{false};
  std::thread canceller([&] {
    awc_test::WaitUntil([&] { return trickling_.load(); });
    cancelled = true;
  });
  const auto start = std::chrono::steady_clock::now();
  const guide::GuideLoad load = guide::DownloadGuide(Url("/trickle"), kNow, [&] { return cancelled.load(); });
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(load.message, "guide " + Url("/trickle") + ": its download was cancelled");
  canceller.join();

  guide::GuideDownloadLimits limits;
  limits.deadline_ms = 300;
  const guide::GuideLoad late = guide::DownloadGuide(Url("/trickle"), kNow, {}, limits);
  EXPECT_EQ(late.status, GuideStatus::kUnavailable);
  EXPECT_NE(late.message.find("its download broke off after"), std::string::npos) << late.message;
}

}  // namespace
