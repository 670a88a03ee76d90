/*
 * Checks loading end to end, from a file or a web address to a finished playlist or an error with
 * its message. LoadPlaylist takes either kind of source, while LoadPlaylistFile and FetchPlaylist
 * are called directly where a test needs a cancel callback or its own download bounds. The web
 * cases talk to a real server on this machine, whose routes misbehave in one way each: too large,
 * stalled, missing or not a playlist. The server must outlive the fetches made from it, so each
 * test owns one for its whole length.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "playlists/PlaylistLoad.h"
#include "tests/playlists/PlaylistRows.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

namespace {

using awc::playlists::FetchPlaylist;
using awc::playlists::LoadPlaylist;
using awc::playlists::LoadPlaylistFile;
using awc::playlists::PlaylistError;
using awc::playlists::PlaylistResult;
using awc::playlists::SkipReason;
using playlist_rows::Row;
using playlist_rows::Rows;
using Clock = std::chrono::steady_clock;

const std::filesystem::path kFixtures = std::filesystem::path(AWC_FIXTURES_DIR) / "playlists";

// Arte is listed twice because its group differs, Culture and then Europe; the entry counted as a
// duplicate is another one and has no row.
TEST(LoadPlaylistFile, ReadsACommunityListWithItsFaults) {
  const PlaylistResult read = LoadPlaylistFile(kFixtures / "community.m3u");
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  // Relative entries of a local playlist are joined to its folder, so the expected path of Local
  // News is built from the fixture folder and holds on any machine.
  const std::string folder = kFixtures.string();
  EXPECT_EQ(Rows(read.playlist),
            (std::vector<Row>{
                {"Arte", "https://arte.example.org/live/index.m3u8", "Culture", "Arte.fr", "Arte",
                 "https://i.example.org/arte.png"},
                {"Euronews", "http://euronews.example.org/live/playlist.m3u8", "News", "Euronews.fr", "",
                 "https://i.example.org/euronews.png"},
                {"Local News", folder + "/local/news.ts", "News", "Local.news"},
                {"T\xE9l\xE9 Caf\xE9", "http://telecafe.example.org/hls/live.m3u8", "Culture", "TeleCafe.fr"},
                {"FIP", "https://icecast.example.org/fip-midfi.aac", "Radio", "", "FIP", "", true},
                {"Arte", "https://arte.example.org/live/index.m3u8", "Europe", "Arte.fr"},
            }));
  // Groups stand in the order of their first entry in the file, not by name.
  EXPECT_EQ(read.playlist.Groups(), (std::vector<std::string>{"Culture", "News", "Radio", "Europe"}));
  EXPECT_EQ(read.playlist.GuideAddresses(), (std::vector<std::string>{"https://epg.example.org/guide.xml.gz",
                                                                      "https://backup.example.org/epg.xml"}));
  // The title here is the file's name without its ending.
  EXPECT_EQ(read.playlist.Title(), "community");
  EXPECT_EQ(read.playlist.Skipped(SkipReason::kUnsupportedAddress), 1u);
  EXPECT_EQ(read.playlist.Skipped(SkipReason::kDuplicate), 1u);
  // One fault for each of the two skips above. FaultText puts the full path and the line number
  // before the reason.
  ASSERT_EQ(read.playlist.Faults().size(), 2u);
  EXPECT_EQ(read.playlist.FaultText(read.playlist.Faults()[0]),
            (kFixtures / "community.m3u").string() +
                ":16: address that is neither http(s) nor a local file skipped");
}

// All rows are radio, even /news, which has no sound file ending: being in a PLS is enough. The
// third station has no title, so its resolved path also serves as its name.
TEST(LoadPlaylistFile, ReadsAPlsOfRadioStations) {
  const PlaylistResult read = LoadPlaylist((kFixtures / "stations.pls").string());
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  EXPECT_EQ(Rows(read.playlist),
            (std::vector<Row>{{"News Talk", "http://news.example.org/news", "", "", "", "", true},
                              {"Jazz Radio", "http://jazz.example.org:8000/jazz.mp3", "", "", "", "", true},
                              {(kFixtures / "local/relay.ogg").string(),
                               (kFixtures / "local/relay.ogg").string(), "", "", "", "", true}}));
  EXPECT_TRUE(read.playlist.IsRadio());
  EXPECT_EQ(read.playlist.Format(), awc::playlists::PlaylistFormat::kPls);
  ASSERT_EQ(read.playlist.Faults().size(), 1u);
  // A title whose number has no file is reported at the title's own line.
  EXPECT_EQ(read.playlist.Faults()[0].line, 9u);  // Title3 has no File3
}

TEST(LoadPlaylistFile, SaysWhatWentWrongWithAFile) {
  TempDir dir;
  const std::filesystem::path missing = dir.path() / "missing.m3u";
  PlaylistResult read = LoadPlaylistFile(missing);
  EXPECT_EQ(read.error, PlaylistError::kUnreadable);
  // The tail of the message is the system's own error text, so it depends on the platform.
  EXPECT_EQ(read.message, missing.string() + " cannot be opened: No such file or directory");

  // On Linux a directory can be opened for reading and fails only at the first read, so its
  // message says "read" where the missing file's says "opened".
  read = LoadPlaylistFile(dir.path());
  EXPECT_EQ(read.error, PlaylistError::kUnreadable);
  EXPECT_EQ(read.message, dir.path().string() + " cannot be read: Is a directory");

  WriteFile(dir.path() / "notes.txt", "Shopping list\nmilk\n");
  read = LoadPlaylistFile(dir.path() / "notes.txt");
  EXPECT_EQ(read.error, PlaylistError::kNotAPlaylist);
  EXPECT_TRUE(read.message.starts_with((dir.path() / "notes.txt").string() + " is not a playlist"))
      << read.message;

  WriteFile(dir.path() / "tv.m3u", "#EXTM3U\n#EXTINF:-1,A\nhttp://a/\n");
  // The file is a good playlist, so the callback that answers true is the only thing that can stop
  // the load.
  read = LoadPlaylistFile(dir.path() / "tv.m3u", [] { return true; });
  EXPECT_EQ(read.error, PlaylistError::kCancelled);
}

// A playlist server on a free port of 127.0.0.1.
class PlaylistServer {
 public:
  // The routes are all in place before Start, so no request can arrive ahead of its handler.
  PlaylistServer() {
    server_.Get("/tv/list.m3u", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "#EXTM3U\n#EXTINF:-1 group-title=\"Local\",One\nch/one.m3u8\n#EXTINF:-1,Two\n/two.m3u8\n",
          "audio/x-mpegurl");
    });
    server_.Get("/moved.m3u", [this](const httplib::Request&, httplib::Response& response) {
      // Url is asked when a request comes, which is after Start, and not while the routes are
      // being set up.
      response.set_redirect(Url("/lists/radio.m3u"));
    });
    server_.Get("/lists/radio.m3u", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("#EXTM3U\n#EXTINF:-1,Jazz\nhttp://127.0.0.1/jazz.mp3\n", "audio/x-mpegurl");
    });
    // Valid lines for as long as the client takes them: only the size cap ends it.
    server_.Get("/huge.m3u", [](const httplib::Request&, httplib::Response& response) {
      // The provider is called again and again with the number of bytes sent so far, so the header
      // goes out once, at offset 0. The lines after it must be valid, or the client could stop for
      // another reason than the size. Once the client has gone, write returns false and the reply
      // ends.
      response.set_chunked_content_provider("audio/x-mpegurl", [](std::size_t offset,
                                                                  httplib::DataSink& sink) {
        const std::string lines = offset == 0 ? "#EXTM3U\n" : "#EXTINF:-1,Channel\nhttp://127.0.0.1/live\n";
        return sink.write(lines.data(), lines.size());
      });
    });
    // The header, then nothing until the server is stopped.
    server_.Get("/stalled.m3u", [this](const httplib::Request&, httplib::Response& response) {
      response.set_chunked_content_provider("audio/x-mpegurl",
                                            [this](std::size_t offset, httplib::DataSink& sink) {
                                              // 8 is the length of "#EXTM3U\n" with its line end.
                                              if (offset == 0) return sink.write("#EXTM3U\n", 8);
                                              std::unique_lock lock(mutex_);
                                              // Holds a server thread until the destructor sets
                                              // stopping_, even after the client has given up. The
                                              // predicate covers waking without a notice and a
                                              // flag that was set before the wait began.
                                              released_.wait(lock, [this] { return stopping_; });
                                              return false;
                                            });
    });
    server_.Get("/missing.m3u", [](const httplib::Request&, httplib::Response& response) {
      // The body is a good playlist on purpose: only the status can make this fetch fail.
      response.status = 404;
      response.set_content("#EXTM3U\n#EXTINF:-1,Error page\nhttp://e/\n", "audio/x-mpegurl");
    });
    server_.Get("/page.html", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body>Log in first</body></html>", "text/html");
    });
    local_.Start();
  }
  // The flag is set under the mutex so that a handler cannot test it, miss the change and then
  // sleep through the notice. Members are destroyed in reverse order after this body, so the
  // server joins its threads while mutex_, released_ and stopping_ still exist. Without the notice
  // that join would wait for ever on a stalled reply.
  ~PlaylistServer() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    released_.notify_all();
  }
  std::string Url(const std::string& path) const { return local_.Url(path); }

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool stopping_ = false;
  // Last: it stops and joins its thread first, once the stalled reply has been let go.
  awc_test::LocalHttpServer local_;
  // Declared after local_ because it is bound to the server inside it.
  httplib::Server& server_ = local_.server();
};

// ch/one.m3u8 is joined to the folder /tv/, and /two.m3u8 to the root of the server. The second
// fetch shows that a redirect is followed to the list behind it.
TEST(FetchPlaylist, ReadsAPlaylistFromItsAddressAndResolvesAgainstIt) {
  PlaylistServer server;
  PlaylistResult read = LoadPlaylist(server.Url("/tv/list.m3u"));
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  EXPECT_EQ(Rows(read.playlist), (std::vector<Row>{{"One", server.Url("/tv/ch/one.m3u8"), "Local"},
                                                   {"Two", server.Url("/two.m3u8")}}));

  read = LoadPlaylist(server.Url("/moved.m3u"));
  ASSERT_EQ(read.error, PlaylistError::kNone) << read.message;
  EXPECT_EQ(Rows(read.playlist),
            (std::vector<Row>{{"Jazz", "http://127.0.0.1/jazz.mp3", "", "", "", "", true}}));
}

// The three paths fail for three reasons, the size cap, the read time-out and the 404 status, and
// share one error and one message.
TEST(FetchPlaylist, StopsAtTheSizeCapAndTheReadTimeOut) {
  PlaylistServer server;
  platform::DownloadBounds limits = awc::playlists::kPlaylistDownloadBounds;
  // The message is worded from these bounds: 256 * 1024 bytes reads as 256 KiB, and 20000 ms as 20
  // s.
  limits.max_reply_bytes = 256 * 1024;
  // Far below the deadline, so that the stalled reply is ended by this time-out.
  limits.read_timeout_ms = 300;
  limits.deadline_ms = 20000;
  for (const char* path : {"/huge.m3u", "/stalled.m3u", "/missing.m3u"}) {
    SCOPED_TRACE(path);
    const Clock::time_point start = Clock::now();
    const PlaylistResult read = FetchPlaylist(server.Url(path), limits);
    // Ending before the deadline shows that one of the other limits, or the status, stopped the
    // fetch.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(limits.deadline_ms));
    EXPECT_EQ(read.error, PlaylistError::kDownloadFailed);
    EXPECT_EQ(read.message,
              server.Url(path) +
                  " gave no playlist: no answer, an error status, more than 256 KiB or more than 20 s");
    // /huge.m3u had sent whole entries before the cap, and none of them may be handed out.
    EXPECT_EQ(read.playlist.EntryCount(), 0u);
  }
}

// A reply with status 200 counts as downloaded, so the login page fails for its content and not as
// a failed download.
TEST(FetchPlaylist, TellsAPageThatIsNoPlaylistAndACancel) {
  PlaylistServer server;
  PlaylistResult read = FetchPlaylist(server.Url("/page.html"));
  EXPECT_EQ(read.error, PlaylistError::kNotAPlaylist);
  EXPECT_TRUE(read.message.starts_with(server.Url("/page.html") + " is not a playlist")) << read.message;

  // The reply never completes by itself. A cancel must come back as kCancelled, not as the
  // download failure it causes.
  read =
      FetchPlaylist(server.Url("/stalled.m3u"), awc::playlists::kPlaylistDownloadBounds, [] { return true; });
  EXPECT_EQ(read.error, PlaylistError::kCancelled);
}

}  // namespace
