/*
 * Runs TVQT in a real browser control against local servers and checks the outcome inside the
 * page. A test calls Start, sets player.URL and calls Play, which writes a player page; a timer
 * then polls that page, and each status reported through OnStatusChange is collected in statuses.
 * Tests wait on statuses or evaluate scripts in the page, and both kinds of waiting run the event
 * loop that the poll timer needs. The trailer server is shared by the suite, while window, browser
 * and player are new for each test.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "platform/browser/TWebBrowser.h"
#include "playback/TVQTUnit.h"
#include "tests/trailers/BrowserTestSupport.h"

namespace {

using trailers_test::Evaluate;
using trailers_test::PageSource;
using trailers_test::Pause;
using trailers_test::TrailerServer;
using trailers_test::WaitUntil;

// Compared byte for byte with the source the engine received, so even a changed blank or attribute
// order in the player's page fails the test.
const std::string kBlankPage =
    R"(<HTML><BODY bgcolor=black topmargin=0 rightmargin=0 leftmargin=0 marginheight=0 marginwidth=0 style="overflow-y:hidden;border:none"></BODY><script language=javascript>QTstatus="stopped"</script></HTML>)";

// Inserts escaped_url as it is: the caller has to pass the address already escaped for an HTML
// attribute.
std::string ExpectedPlayerPage(const std::string& escaped_url) {
  return R"(<HTML><BODY bgcolor=black topmargin=0 leftmargin=0 marginheight=0 marginwidth=0 style="overflow-y:hidden;border:none">)"
         R"(<OBJECT id="QT" classid="clsid:02BF25D5-8C17-4B23-BC80-D3488ABDDC6B" width="100%" height="100%" codebase="https://www.apple.com/qtactivex/qtplugin.cab">)"
         R"(<param name="bgcolor" value="black"><param name="src" value=")" +
         escaped_url +
         R"("><param name="autoplay" value="true"><param name="controller" value="false"><param name="loop" value="true"><param name="kioskmode" value="true">)"
         R"(<EMBED enablejavascript="true" src="" width="XX" height="YY" autoplay="true" controller="false" loop="true" pluginspage="https://www.apple.com/quicktime/download/"></EMBED>)"
         R"(</OBJECT><script language=javascript>QTstatus="stopped";function setUrl(url){try{QT.setUrl(url);}catch(e){}}function QTstop(u){try{QT.Stop();}catch(e){}}function QTgetStatus(){try{QTstatus=QT.GetPluginStatus();}catch(e){}}</script></BODY></HTML>)";
}

// The status texts in the order a trailer moves through them; "stopped" is the page's own start.
const std::vector<std::string> kStatusOrder = {"stopped", "Waiting", "Loading", "Playable", "Complete"};

// Either text will do, because a small file may be complete before a poll has seen it as playable.
bool IsReady(const std::string& status) { return status == "Playable" || status == "Complete"; }

class TVQTTest : public testing::Test {
 protected:
  // One server serves the whole suite, so tests must not change it.
  static void SetUpTestSuite() { server = new TrailerServer; }
  static void TearDownTestSuite() { delete server; }

  TVQTTest() {
    window.resize(480, 270);
    browser = new TWebBrowser(&window);
    browser->setGeometry(0, 0, 480, 270);
    window.show();
    player.SetBrowser(browser);
  }

  // The callback is set after Init, so statuses holds just what is reported from then on.
  void Start() {
    player.Init();
    player.OnStatusChange = [this] { statuses.push_back(player.Status); };
  }

  THTMLWindow& Page() { return browser->Document().parentWindow(); }

  // Looks at the latest status alone. A test that plays again after a ready status has to clear
  // statuses first, or the old entry would satisfy the wait at once.
  bool WaitForStatus(const std::function<bool(const std::string&)>& wanted) {
    return WaitUntil([&] { return !statuses.empty() && wanted(statuses.back()); });
  }

  // Gives -1 when the page has no answer, such as before a video element exists. That is below any
  // real position, so a wait like "> 0.3" simply goes on.
  double VideoTime() {
    return std::stod(Evaluate(Page(), "document.querySelector('video').currentTime").value_or("-1"));
  }

  static TrailerServer* server;
  // Members are destroyed in reverse order, so the player goes before the window it works in.
  QWidget window;
  TWebBrowser* browser = nullptr;
  TVQT player;
  std::vector<std::string> statuses;
};

TrailerServer* TVQTTest::server = nullptr;

TEST_F(TVQTTest, DoesNothingBeforeInitAndNothingVisibleOnTheBlankPage) {
  player.OnStatusChange = [this] { statuses.push_back(player.Status); };
  // The player has a browser here but no Init yet; both calls must pass without reporting a
  // status.
  player.Stop();
  player.PollStatus();

  Start();
  EXPECT_EQ(PageSource(Page()), kBlankPage);
  player.Stop();
  Pause(1000);  // three ticks and more
  EXPECT_TRUE(statuses.empty());
  EXPECT_EQ(player.Status, "");
  EXPECT_EQ(Evaluate(Page(), "QTstatus"), "stopped");
}

TEST_F(TVQTTest, APollTimerOutlivingItsDriverRemovesItself) {
  // A failed load of the trailers tab makes its driver again while the window lives on.
  {
    // Destroyed at the closing brace while the browser and window stay, which leaves its poll
    // timer behind as a child of the window.
    TVQT gone;
    gone.SetBrowser(browser);
    gone.Init();
    gone.OnStatusChange = [this] { statuses.push_back("called"); };
  }
  // The fixture's own player was not initialised in this test, so the one timer found belongs to
  // the driver just destroyed.
  ASSERT_EQ(window.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).size(), 1);
  // Long enough for two ticks of 300 ms, in which the timer has to notice that its driver is gone.
  Pause(700);
  EXPECT_TRUE(window.findChildren<QTimer*>(Qt::FindDirectChildrenOnly).isEmpty());
  EXPECT_TRUE(statuses.empty());
}

TEST_F(TVQTTest, PlaysTrailersAndReportsEachNewStatusOnce) {
  Start();
  for (const char* file : {"/trailer.mp4", "/trailer.webm"}) {
    SCOPED_TRACE(file);
    // Otherwise the ready status of the first file would end the wait for the second.
    statuses.clear();
    player.URL = server->Url(file);
    player.Play();

    ASSERT_TRUE(WaitForStatus(IsReady)) << testing::PrintToString(statuses);
    EXPECT_EQ(player.Status, statuses.back());
    // Each status becomes its index in kStatusOrder, and an unknown text becomes 5, the size. No
    // neighbours with left >= right means the indexes strictly rise: stopped, Loading, Complete
    // gives 0, 2, 4 and passes, while a repeated Loading gives 2, 2 and fails. As they rise,
    // checking the last one against the size covers them all.
    std::vector<std::size_t> order;
    for (const std::string& status : statuses) {
      order.push_back(std::find(kStatusOrder.begin(), kStatusOrder.end(), status) - kStatusOrder.begin());
    }
    EXPECT_TRUE(std::adjacent_find(order.begin(), order.end(), std::greater_equal<>()) == order.end() &&
                order.back() < kStatusOrder.size())
        << testing::PrintToString(statuses);

    // A ready status says only that the file can play; the advancing position shows that it does.
    const double before = VideoTime();
    Pause(600);
    EXPECT_GT(VideoTime(), before);
    EXPECT_EQ(Evaluate(Page(), "document.querySelector('video').paused"), "false");
  }
}

TEST_F(TVQTTest, KeepsPlayingAndReportingWhileHidden) {
  // Another tab becomes active right after Play: the browser is hidden before the file loads.
  Start();
  player.URL = server->Url("/trailer.mp4");
  player.Play();
  browser->hide();
  ASSERT_TRUE(WaitForStatus(IsReady)) << testing::PrintToString(statuses);
  const double before = VideoTime();
  Pause(600);
  EXPECT_GT(VideoTime(), before);
}

TEST_F(TVQTTest, StopHaltsThePlayingTrailer) {
  Start();
  player.URL = server->Url("/trailer.mp4");
  player.Play();
  // Waits for real playback, so that Stop has a moving trailer to halt.
  ASSERT_TRUE(WaitUntil([&] { return VideoTime() > 0.3; }));

  player.Stop();
  ASSERT_TRUE(
      WaitUntil([&] { return Evaluate(Page(), "document.querySelector('video').paused") == "true"; }));
  // Read only once the video is paused, which is why the later comparison can be exact.
  const double stopped_at = VideoTime();
  Pause(600);
  EXPECT_EQ(VideoTime(), stopped_at);
}

TEST_F(TVQTTest, ReportsAnErrorForAFileThatDoesNotPlay) {
  Start();
  for (const char* file : {"/missing.mp4", "/garbage.mp4"}) {
    SCOPED_TRACE(file);
    player.URL = server->Url(file);
    player.Play();
    ASSERT_TRUE(WaitUntil([&] { return player.Status.starts_with("Error: "); }))
        << testing::PrintToString(statuses);
    // A file the server does not have and one whose content is no video end in the same status.
    EXPECT_EQ(player.Status, "Error: 4");
  }
}

TEST_F(TVQTTest, AnAddressWithMarkupStaysInsideItsAttribute) {
  Start();
  // The quote and bracket would close the attribute and its tag and let the script run if left
  // unescaped. The "&amp;" must become "&amp;amp;", or the page would read it back as a bare "&".
  const std::string path = R"(/x"><script>injected=1</script><b a="&amp;.mp4)";
  player.URL = server->Url(path);
  player.Play();

  EXPECT_EQ(PageSource(Page()),
            ExpectedPlayerPage(server->Url(
                "/x&quot;&gt;&lt;script&gt;injected=1&lt;/script&gt;&lt;b a=&quot;&amp;amp;.mp4")));
  // One script, the page's own, and the six params of the template: nothing from the address
  // became an element.
  EXPECT_EQ(
      Evaluate(Page(), "document.scripts.length + ' ' + document.querySelectorAll('object > param').length"),
      "1 6");
  // typeof gives "undefined" for a name that does not exist, where naming it directly would throw
  // and leave Evaluate without an answer.
  EXPECT_EQ(Evaluate(Page(), "typeof injected"), "undefined");
  EXPECT_EQ(Evaluate(Page(), "document.querySelector('param[name=src]').getAttribute('value')"), player.URL);
  ASSERT_TRUE(WaitUntil([&] { return player.Status.starts_with("Error: "); }))
      << testing::PrintToString(statuses);
}

TEST_F(TVQTTest, EachPlayWritesAFreshPlayerPage) {
  Start();
  player.URL = server->Url("/trailer.webm");
  player.Play();
  ASSERT_TRUE(WaitForStatus(IsReady));
  // A global lives as long as its document, so its absence after the second Play proves that a new
  // page was written.
  Page().execScript("marker=1", "javascript");
  ASSERT_EQ(Evaluate(Page(), "marker"), "1");

  // Cleared before Play, so that the front entry checked at the end is the new page's first
  // status.
  statuses.clear();
  player.Play();
  EXPECT_EQ(Evaluate(Page(), "typeof marker"), "undefined");
  EXPECT_EQ(PageSource(Page()), ExpectedPlayerPage(player.URL));
  ASSERT_TRUE(WaitForStatus(IsReady));
  EXPECT_EQ(statuses.front(), "stopped");
}

// Accepts connections on 127.0.0.1 (the system completes them) and never answers.
class SilentServer {
 public:
  SilentServer() {
    socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system choose a free one; getsockname then reads it back
    // for Url.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket_, 16) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      ADD_FAILURE() << "no silent server";
    }
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() { ::close(socket_); }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  int socket_ = -1;
  int port_ = 0;
};

// The page's time in milliseconds. Both ends of an interval are read from this one clock.
double PageClock(THTMLWindow& page) { return std::stod(Evaluate(page, "Date.now()").value_or("0")); }

TEST_F(TVQTTest, AServerThatNeverAnswersEndsInANetworkErrorAfterTheStallLimit) {
  SilentServer silent;
  // Two seconds in place of the default, so the test need not sit through the long limit.
  browser->SetStallTimeout(2);
  Start();
  player.URL = silent.Url("/trailer.mp4");
  const double started = PageClock(Page());
  player.Play();
  ASSERT_TRUE(WaitUntil([&] { return player.Status == "Error: 2"; }, 20000))
      << testing::PrintToString(statuses);
  // The start was read before Play, so an error raised ahead of the 2 s limit would show as less
  // than 2000.
  EXPECT_GE(PageClock(Page()) - started, 2000);
  EXPECT_NE(std::find(statuses.begin(), statuses.end(), "Loading"), statuses.end())
      << testing::PrintToString(statuses);
  // Playing again starts afresh.
  player.URL = server->Url("/trailer.mp4");
  player.Play();
  ASSERT_TRUE(WaitForStatus(IsReady)) << testing::PrintToString(statuses);
}

// Unless the program sets another, a movie may go 20 s without progress before its network error.
TEST_F(TVQTTest, TheStallLimitIsTwentySecondsUnlessSet) {
  Start();
  EXPECT_EQ(Evaluate(Page(), "window.__awcStallSeconds"), "20");
}

TEST_F(TVQTTest, APlayingOrStoppedTrailerIsNoStall) {
  browser->SetStallTimeout(2);
  Start();
  player.URL = server->Url("/trailer.mp4");
  player.Play();
  // Playing for longer than the limit (the trailer loops after 4 seconds).
  ASSERT_TRUE(WaitUntil([&] { return VideoTime() > 2.5; })) << testing::PrintToString(statuses);
  player.Stop();
  const double stopped = PageClock(Page());
  // The limit is 2000 ms; the extra 600 ms leave room for two more polls to report a wrongly
  // raised error.
  ASSERT_TRUE(WaitUntil([&] { return PageClock(Page()) - stopped > 2600; }));
  // The poll runs every 300 ms: the status after the wait has been read since.
  const std::size_t seen = statuses.size();
  ASSERT_TRUE(WaitUntil([&] { return Evaluate(Page(), "QTstatus") == player.Status; }));
  for (const std::string& status : statuses) EXPECT_FALSE(status.starts_with("Error")) << status;
  EXPECT_GE(statuses.size(), seen);
}

TEST_F(TVQTTest, TheMoviesSoundFollowsTheOutputVolume) {
  // Set before any movie exists, so the player page has to take the volume up when it is written:
  // 30 becomes 0.3 in the video element.
  browser->SetMediaVolume(30);
  Start();
  player.URL = server->Url("/trailer.mp4");
  player.Play();
  ASSERT_TRUE(WaitForStatus(IsReady)) << testing::PrintToString(statuses);
  const std::string volume = "document.querySelector('video').volume";
  EXPECT_EQ(Evaluate(Page(), volume), "0.3");
  // This change has to reach the movie that is already playing, without another Play.
  browser->SetMediaVolume(80);
  EXPECT_TRUE(WaitUntil([&] { return Evaluate(Page(), volume) == "0.8"; }));
  player.Play();  // a fresh page keeps it
  ASSERT_TRUE(WaitUntil([&] { return Evaluate(Page(), volume) == "0.8"; }));
  browser->SetMediaVolume(0);
  EXPECT_TRUE(WaitUntil([&] { return Evaluate(Page(), volume) == "0"; }));
}

}  // namespace
