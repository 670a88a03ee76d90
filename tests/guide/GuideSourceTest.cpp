/*
 * Checks that one sample guide gives the same programmes, status and message whether it is plain
 * or gzipped, and whether it comes from disk or over HTTP. The expected texts are constants shared
 * by both groups of tests, so a change to the sample has to be carried into them. The download
 * tests use a local server whose routes are set up before it starts, and the tests then ask it for
 * addresses. Further cases cut, withhold or cancel the input and check which status results and
 * what is still kept.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <string>

#include "guide/GuideSource.h"
#include "tests/guide/GuideTestSupport.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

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
// The 7 are the four programmes of north.example and the three of sud.example listed in
// kSampleKept.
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
  // The guide pointer is set even when nothing could be read: it leads to an empty guide.
  EXPECT_EQ(missing.guide->ChannelCount(), 0u);

  const std::string gzip = ReadFile(kSampleGzip);
  // Three quarters of the compressed bytes are enough to unpack some programmes, but the end of
  // the gzip stream is lost. The 500 in the message below depends on the bytes of this sample.
  WriteFile(folder.path() / "cut.xml.gz", gzip.substr(0, gzip.size() * 3 / 4));
  const guide::GuideLoad cut = guide::LoadGuideFile(folder.path() / "cut.xml.gz", kNow);
  EXPECT_EQ(cut.status, GuideStatus::kIncomplete);
  EXPECT_NE(cut.message.find(": the gzip data ends early, after 500 bytes; kept "), std::string::npos)
      << cut.message;
  EXPECT_GT(cut.guide->ProgrammeCount(), 0u);

  // A cancelled reading counts as unavailable, even though the file itself is complete.
  const guide::GuideLoad cancelled = guide::LoadGuideFile(kSample, kNow, [] { return true; });
  EXPECT_EQ(cancelled.status, GuideStatus::kUnavailable);
  EXPECT_EQ(cancelled.message, "guide " + kSample + ": its reading was cancelled");
}

class GuideDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    httplib::Server& server = http_.server();
    for (const auto& [path, file] :
         {std::pair{"/guide.xml", kSample}, std::pair{"/guide.xml.gz", kSampleGzip}}) {
      // The handler owns its copy of the bytes, because the list of pairs is gone once the loop
      // ends. Both forms are sent with the same content type, so that header cannot tell gzip from
      // plain XML.
      server.Get(path, [bytes = ReadFile(file)](const httplib::Request&, httplib::Response& response) {
        response.set_content(bytes, "application/octet-stream");
      });
    }
    server.Get("/moved", [this](const httplib::Request&, httplib::Response& response) {
      // Url is called when the request comes, thus after Start, and not while the route is being
      // registered.
      response.set_redirect(Url("/guide.xml.gz"));
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& response) {
      response.status = 404;
      // The body is a well-formed guide on purpose: with a 404 it must not pass for an empty but
      // complete one.
      response.set_content("<tv></tv>", "text/xml");
    });
    // The bytes before the third programme, then the connection closes without the end of the
    // chunked body.
    server.Get("/broken", [](const httplib::Request&, httplib::Response& response) {
      // The first call, at offset 0, writes the bytes; the second returns false, which makes
      // httplib drop the connection. The marker must stay in the sample, since its position is the
      // length to write. Its 14:00 is at +0100, so the cut falls just before the Afternoon Film of
      // 13:00 UTC.
      response.set_chunked_content_provider("text/xml", [](std::size_t offset, httplib::DataSink& sink) {
        if (offset > 0) return false;
        const std::string bytes = ReadFile(kSample);
        return sink.write(bytes.data(), bytes.find("<programme start=\"20240309140000"));
      });
    });
    // Started last, because httplib does not lock its list of handlers against requests being
    // served.
    http_.Start();
  }
  std::string Url(const std::string& path) const { return http_.Url(path); }

  awc_test::LocalHttpServer http_;
};

TEST_F(GuideDownloadTest, ReadsAGuideAsItArrivesPlainOrGzipFollowingRedirects) {
  for (const std::string& url : {Url("/guide.xml"), Url("/guide.xml.gz"), Url("/moved")}) {
    const guide::GuideLoad load = guide::LoadGuide(url, kNow);
    EXPECT_EQ(load.status, GuideStatus::kComplete);
    // The message names the address that was asked for, so for /moved it is that one and not the
    // redirect's target.
    EXPECT_EQ(load.message, "guide " + url + ": " + kSampleSummary);
    EXPECT_EQ(Describe(*load.guide), kSampleKept);
  }
}

TEST_F(GuideDownloadTest, KeepsWhatArrivedBeforeADownloadBrokeOff) {
  const guide::GuideLoad broken = guide::DownloadGuide(Url("/broken"), kNow);
  EXPECT_EQ(broken.status, GuideStatus::kIncomplete);
  // Compared only up to the first semicolon; what was kept is checked through Describe below. The
  // 1240 is the position of the third programme in the sample, so edits before it change the
  // number.
  EXPECT_EQ(broken.message.substr(0, broken.message.find(";")),
            "guide " + Url("/broken") +
                ": its download broke off after 1240 bytes (the server failed, went quiet or sent more than "
                "2048 MiB)");
  // Both channels are declared ahead of the programmes, so sud.example is kept with an empty list.
  EXPECT_EQ(Describe(*broken.guide),
            "north.example [North One|North 1 HD]: 09 10:00-09 11:30 Morning & More; 09 11:30-09 13:00 "
            "Cooking Live;"
            "\nsud.example [T\u00e9l\u00e9 Sud]:\n");

  const guide::GuideLoad missing = guide::DownloadGuide(Url("/missing"), kNow);
  EXPECT_EQ(missing.status, GuideStatus::kUnavailable);
  EXPECT_EQ(missing.message, "guide " + Url("/missing") + ": it could not be downloaded");
}

// The client asks the check before the first byte comes (HttpClient::SetCancelCheck).
TEST_F(GuideDownloadTest, ACancelCheckEndsADownload) {
  const guide::GuideLoad load = guide::DownloadGuide(Url("/guide.xml"), kNow, [] { return true; });
  // Unavailable, not incomplete as for /broken, because no part of the guide had arrived.
  EXPECT_EQ(load.status, GuideStatus::kUnavailable);
  EXPECT_EQ(load.message, "guide " + Url("/guide.xml") + ": its download was cancelled");
}

}  // namespace
