// The player on a private session bus, in-process on the real main window: the MPRIS 2 calls and
// properties, the single running copy, and the song notifications to a notification service of
// the test's own.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <memory>

#include "app/DesktopSession.h"
#include "app/MprisAdaptors.h"
#include "app/Unit1.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVAudioUnit.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/desktop/BusClient.h"
#include "tests/desktop/FakeNotificationServer.h"
#include "tests/desktop/PrivateBus.h"

namespace {

using desktoptest::BusClient;
using desktoptest::FakeNotificationServer;

const QString kRoot = QStringLiteral("org.mpris.MediaPlayer2");
const QString kPlayer = QStringLiteral("org.mpris.MediaPlayer2.Player");
// qWaitFor returns as soon as its condition holds, so this limit costs time only in a test that
// fails.
constexpr int kWaitMs = 10000;

// One bus for the whole program: the window's connection to it is made once per process.
class BusEnvironment : public ::testing::Environment {
 public:
  // The PrivateBus constructor sets DBUS_SESSION_BUS_ADDRESS, so it has to run before anything
  // first asks Qt for the session bus. As an environment it is set up ahead of every fixture.
  void SetUp() override { bus_ = std::make_unique<desktoptest::PrivateBus>(); }
  void TearDown() override { bus_.reset(); }

 private:
  std::unique_ptr<desktoptest::PrivateBus> bus_;
};

// GoogleTest takes ownership of the environment and deletes it, so nothing here may. Registering
// it from a namespace-scope initialiser puts it in place before the tests run.
[[maybe_unused]] const auto* const kBus = ::testing::AddGlobalTestEnvironment(new BusEnvironment);

class DesktopSessionTest : public ::testing::Test {
 protected:
  // The order matters: the bus name is claimed first, and a test goes no further unless it is the
  // owner. Then the desktop session is built on the form, and only then the client that looks for
  // it under that name.
  void SetUp() override {
    windows_.Start();
    ASSERT_EQ(ClaimInstance(), InstanceClaim::Owned);
    desktop_ = std::make_unique<TDesktopSession>(form_);
    client_ = std::make_unique<BusClient>(QString::fromLatin1(kMprisServiceName));
  }

  // Takes things down in the reverse order of SetUp. The session bus connection belongs to the
  // process and outlasts the fixture, so the object path and the name are given back by hand. If
  // the name stayed taken, the next SetUp could not count on a fresh claim.
  void TearDown() override {
    client_.reset();
    desktop_.reset();
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterObject(QStringLiteral("/org/mpris/MediaPlayer2"));
    bus.unregisterService(QString::fromLatin1(kMprisServiceName));
    // The streamed part is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(windows_.Messages.empty()) << windows_.Messages.front();
  }

  // Chooses "Pop/Rock" and selects its first station, whose name is StationName().
  void SelectStation() {
    const QList<QTreeWidgetItem*> genre = form_.TreeView1->findItems("Pop/Rock", Qt::MatchExactly);
    ASSERT_EQ(genre.size(), 1);
    // The station list is expected to be filled by the time this call returns, since the next line
    // counts its rows without running the event loop.
    form_.TreeView1->setCurrentItem(genre.first());
    ASSERT_GT(form_.ListView1->topLevelItemCount(), 0);
    form_.ListView1->topLevelItem(0)->setSelected(true);
  }
  QString StationName() const { return form_.ListView1->topLevelItem(0)->text(0); }

  // What the radio engine would send from its worker when the stream names a song.
  void SendTitle(const char* title) {
    // The pointer itself travels in the LPARAM and no copy is made here, so the text must live
    // until the message is handled. The callers pass string literals.
    platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioTitle,
                           reinterpret_cast<platform::LPARAM>(title));
  }

  QString Status() { return client_->Get(kPlayer, QStringLiteral("PlaybackStatus")).toString(); }
  QVariantMap Metadata() { return BusClient::AsMap(client_->Get(kPlayer, QStringLiteral("Metadata"))); }
  // Searches every change recorded so far, not just the last, because changes to other properties
  // may follow the title. A title announced earlier in the same test therefore counts too, and
  // waiting for a repeated one ends at once.
  bool AnnouncedTitle(const QString& title) const {
    for (const QVariantMap& change : client_->Changes) {
      if (BusClient::AsMap(change.value(QStringLiteral("Metadata"))).value(QStringLiteral("xesam:title")) ==
          title) {
        return true;
      }
    }
    return false;
  }

  apptest::ProgramWindows windows_;
  // Bound to a member of windows_, so it must stay declared after it: members are initialised in
  // the order of their declaration.
  TForm1& form_ = windows_.Form;
  std::unique_ptr<TDesktopSession> desktop_;
  std::unique_ptr<BusClient> client_;
};

TEST_F(DesktopSessionTest, NamesItselfAndWhatItCanDo) {
  EXPECT_EQ(client_->Get(kRoot, QStringLiteral("Identity")).toString(), "AirwaveConsole");
  EXPECT_FALSE(client_->Get(kRoot, QStringLiteral("DesktopEntry")).toString().isEmpty());
  EXPECT_TRUE(client_->Get(kRoot, QStringLiteral("CanRaise")).toBool());
  EXPECT_TRUE(client_->Get(kRoot, QStringLiteral("CanQuit")).toBool());
  EXPECT_TRUE(client_->Get(kPlayer, QStringLiteral("CanPlay")).toBool());
  EXPECT_TRUE(client_->Get(kPlayer, QStringLiteral("CanControl")).toBool());
  // A live stream cannot pause, skip or seek.
  for (const char* property : {"CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"}) {
    EXPECT_FALSE(client_->Get(kPlayer, QString::fromLatin1(property)).toBool()) << property;
  }
  EXPECT_EQ(Status(), "Stopped");
  // MPRIS reserves this path for "no current track", so a client can tell it from a real track id.
  EXPECT_EQ(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

// A transport call, made while a station plays or not, with or without a row selected, and what
// the window then shows and asks of the radio engine.
struct TransportCase {
  // Becomes the last part of the test's name, so it must be unique in its table and hold only
  // letters, digits and underscores.
  const char* name;
  bool rowSelected;
  bool playingBefore;
  // The D-Bus method called on the player interface, spelled exactly as it goes over the bus.
  const char* method;
  const char* status;
  size_t stationsPlayed;  // counting the one played before the call
  const char* statusRow;
};

class TransportTest : public DesktopSessionTest, public ::testing::WithParamInterface<TransportCase> {};

// The state before the call is made through the window itself, by selecting a row and pressing its
// button, so that only the call under test comes over the bus. Its effect is then read in three
// places: the bus status, the recorded audio and the window's status text.
TEST_P(TransportTest, ActsAsTheWindowsButtons) {
  const TransportCase& row = GetParam();
  if (row.rowSelected) {
    SelectStation();
  }
  if (row.playingBefore) {
    form_.PlayButtonClick();
    // Without this check a Stop or Pause case could pass although nothing had ever played.
    ASSERT_EQ(Status(), "Playing");
  }
  client_->Call(kPlayer, QString::fromLatin1(row.method));
  EXPECT_EQ(Status(), row.status);
  // The count tells a call that starts a station from one that doesn't. "Stop" expects 1, which is
  // the button press alone, while "PlayPausePlays" expects 1 from the call itself.
  EXPECT_EQ(apptest::RecordedAudio().played.size(), row.stationsPlayed);
  EXPECT_EQ(windows_.StatusText(), row.statusRow);
}

// The bus status and the status row are separate columns because they can differ: after Play the
// bus says "Playing" while the row is still expected to read "Stopped". Pause on a stopped player
// leaves the row empty, which shows that it did not run the stop path.
INSTANTIATE_TEST_SUITE_P(
    EveryCall, TransportTest,
    ::testing::Values(TransportCase{"Play", true, false, "Play", "Playing", 1, "Stopped"},
                      TransportCase{"PlayWithoutARow", false, false, "Play", "Stopped", 0,
                                    "Stopped. Please choose station/track from the list above."},
                      TransportCase{"Stop", true, true, "Stop", "Stopped", 1, "Stopped"},
                      TransportCase{"PauseStopsALiveStream", true, true, "Pause", "Stopped", 1, "Stopped"},
                      TransportCase{"PauseWhileStoppedDoesNothing", true, false, "Pause", "Stopped", 0, ""},
                      TransportCase{"PlayPausePlays", true, false, "PlayPause", "Playing", 1, "Stopped"},
                      TransportCase{"PlayPauseStops", true, true, "PlayPause", "Stopped", 1, "Stopped"}),
    [](const ::testing::TestParamInfo<TransportCase>& param) { return std::string(param.param.name); });

struct VolumeCase {
  // A fraction as MPRIS gives it, where 1.0 is full volume; the slider counts in whole percent.
  double volume;
  int slider;
};

class VolumeTest : public DesktopSessionTest, public ::testing::WithParamInterface<VolumeCase> {};

// One Set must reach the slider, the label and the audio engine, and read back as the slider's
// value. For 0.37 that is 37, "37%", 37 and 0.37.
TEST_P(VolumeTest, SetsTheSliderAndItsLabel) {
  client_->Set(kPlayer, QStringLiteral("Volume"), GetParam().volume);
  EXPECT_EQ(form_.spSkinSlider1->value(), GetParam().slider);
  EXPECT_EQ(form_.VolumeStatic->text(), QString::number(GetParam().slider) + "%");
  EXPECT_EQ(apptest::RecordedAudio().volumes.back(), GetParam().slider);
  EXPECT_DOUBLE_EQ(client_->Get(kPlayer, QStringLiteral("Volume")).toDouble(), GetParam().slider / 100.0);
}

// Values out of range are clamped: 1.5 gives 100 and -0.2 gives 0. Those between two steps are
// rounded to the nearest percent: 0.004 is 0.4 percent and gives 0, while 0.995 is 99.5 percent
// and gives 100, where cutting off the fraction would give 99. The volume read back is the
// slider's, so 0.004 comes back as 0.
INSTANTIATE_TEST_SUITE_P(BothEndsAndBeyond, VolumeTest,
                         ::testing::Values(VolumeCase{0.37, 37}, VolumeCase{0.0, 0}, VolumeCase{1.0, 100},
                                           VolumeCase{1.5, 100}, VolumeCase{-0.2, 0}, VolumeCase{0.004, 0},
                                           VolumeCase{0.995, 100}));

TEST_F(DesktopSessionTest, TheSliderAnnouncesItsVolume) {
  form_.spSkinSlider1->setValue(80);
  // The change reaches the client through the event loop, so it cannot be checked straight after
  // setValue. The empty test must come first, as back() needs an element.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !client_->Changes.empty() && client_->Changes.back().contains(QStringLiteral("Volume")); },
      kWaitMs));
  EXPECT_DOUBLE_EQ(client_->Changes.back().value(QStringLiteral("Volume")).toDouble(), 0.8);
}

TEST_F(DesktopSessionTest, MetadataCarriesTheSongAndTheStationAndIsAnnounced) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  const QVariantMap beforeSong = Metadata();
  // Until the stream names a song the station's name serves as the title; once it does, the song
  // takes that place and the station moves to the artist.
  EXPECT_EQ(beforeSong.value("xesam:title").toString(), StationName());
  SendTitle("Artist - First Song");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AnnouncedTitle("Artist - First Song"); }, kWaitMs));
  const QVariantMap playing = Metadata();
  EXPECT_EQ(playing.value("xesam:title").toString(), "Artist - First Song");
  EXPECT_EQ(playing.value("xesam:artist").toStringList(), QStringList{StationName()});
  const QString track = playing.value("mpris:trackid").value<QDBusObjectPath>().path();
  EXPECT_FALSE(track.isEmpty());
  // MPRIS keeps paths under /org/mpris for its own use, such as NoTrack, so the id of a real track
  // must lie elsewhere.
  EXPECT_FALSE(track.startsWith("/org/mpris/"));

  // Playing the station again is a new track; stopping leaves none.
  client_->Call(kPlayer, QStringLiteral("Play"));
  EXPECT_NE(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), track);
  client_->Call(kPlayer, QStringLiteral("Stop"));
  EXPECT_EQ(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

TEST_F(DesktopSessionTest, AStationThatCannotBeReachedStopsTheStatus) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  // A failure comes through the same window message as a song title, but carries no text. The
  // status is read straight afterwards, without waiting for an announcement.
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioFailed, 0);
  EXPECT_EQ(Status(), "Stopped");
}

TEST_F(DesktopSessionTest, TheTVPlayersStopLeavesAPlayingStationPlaying) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  // Calls the TV player's handler directly while the radio plays. A status taken from whichever
  // player reported last would turn to "Stopped" here.
  form_.WindowsMediaPlayer1PlayStateChange(static_cast<int>(TWMPPlayState::Stopped));
  EXPECT_EQ(Status(), "Playing");
}

TEST_F(DesktopSessionTest, RaiseBringsTheWindowBackFromTheTray) {
  form_.hide();
  client_->Call(kRoot, QStringLiteral("Raise"));
  EXPECT_TRUE(form_.isVisible());
  // Qt counts a minimized window as visible, so isVisible alone would not prove that the window is
  // back in view.
  EXPECT_FALSE(form_.isMinimized());
}

TEST_F(DesktopSessionTest, TheRunningCopyKeepsThePlayersNameFromASecondOne) {
  // A second process would make its own connection; this one stands in for it. (That the second
  // copy then raises the first and ends is shown with the real program.)
  QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second-copy");
  // Shows first that the name is taken; otherwise the refusal below would prove nothing.
  EXPECT_TRUE(
      QDBusConnection::sessionBus().interface()->isServiceRegistered(QString::fromLatin1(kMprisServiceName)));
  // With its default options registerService neither queues for a name nor replaces its owner, so
  // the request is turned down while the first connection holds it.
  EXPECT_FALSE(other.interface()->registerService(QString::fromLatin1(kMprisServiceName)).value() ==
               QDBusConnectionInterface::ServiceRegistered);
  QDBusConnection::disconnectFromBus("second-copy");
}

// Song titles sent while the window is in a given state, to a notification service that reads
// markup or not, and the body of the notification each one gives (none: nullptr).
enum class WindowState { Shown, Hidden, Minimized };
// The window is put into its state before the title is sent. A null body means that no
// notification may come, which is not the same as one with an empty body.
struct Step {
  WindowState window;
  const char* title;
  const char* body;
};
struct NotificationCase {
  const char* name;
  // Decides whether the service lists "body-markup" among its capabilities, and so whether the
  // body must arrive escaped.
  bool serverReadsMarkup;
  // The steps share one service and one playing station, so each builds on the notifications
  // before it.
  std::vector<Step> steps;
};

class SongNotificationTest : public DesktopSessionTest,
                             public ::testing::WithParamInterface<NotificationCase> {};

TEST_P(SongNotificationTest, NotifiesOnlyOutOfSightAndReplacesTheLastOne) {
  const NotificationCase& row = GetParam();
  // Takes the service name before the first title is sent, and gives it up at the end of the test
  // so that the next case can have it.
  FakeNotificationServer server(row.serverReadsMarkup);
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  std::vector<QString> expected;
  for (const Step& step : row.steps) {
    switch (step.window) {
      case WindowState::Shown:
        form_.showNormal();
        break;
      case WindowState::Hidden:
        form_.hide();
        break;
      case WindowState::Minimized:
        form_.showMinimized();
        break;
    }
    SendTitle(step.title);
    // A title is announced on the bus as soon as it is shown; its notification follows.
    ASSERT_TRUE(QTest::qWaitFor([&] { return AnnouncedTitle(QString::fromUtf8(step.title)); }, kWaitMs));
    if (step.body != nullptr) {
      // Added before the wait, so that the size waited for includes this step's own notification.
      expected.push_back(QString::fromUtf8(step.body));
      ASSERT_TRUE(QTest::qWaitFor([&] { return server.Received().size() >= expected.size(); }, kWaitMs))
          << step.title;
    }
  }
  // This count catches a notification that should not have come, since a step with a null body
  // waits for none. In the table such a step is followed by one that does notify, which gives a
  // stray one time to arrive.
  ASSERT_EQ(server.Received().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const desktoptest::ReceivedNotification& received = server.Received()[i];
    EXPECT_EQ(received.body, expected[i]) << i;
    EXPECT_EQ(received.summary, StationName()) << i;
    EXPECT_EQ(received.appName, "AirwaveConsole");
    // Zero asks for a new notification, and a later one must name the id answered before it. With
    // this service "First" sends 0 and gets 100, then "Second" sends 100.
    EXPECT_EQ(received.replacesId, i == 0 ? 0u : server.Received()[i - 1].id) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    WindowStates, SongNotificationTest,
    ::testing::Values(
        NotificationCase{
            "HiddenInTheTrayReplacesTheLast",
            true,
            {{WindowState::Hidden, "First", "First"}, {WindowState::Hidden, "Second", "Second"}}},
        NotificationCase{"Minimized", true, {{WindowState::Minimized, "First", "First"}}},
        NotificationCase{"NoneInFront",
                         true,
                         {{WindowState::Shown, "First", nullptr}, {WindowState::Hidden, "Second", "Second"}}},
        NotificationCase{"ARepeatedTitleIsNoNews",
                         true,
                         {{WindowState::Hidden, "First", "First"},
                          {WindowState::Hidden, "First", nullptr},
                          {WindowState::Hidden, "Second", "Second"}}},
        NotificationCase{"MarkupIsEscapedWhereItIsRead",
                         true,
                         {{WindowState::Hidden, "Rock & <b>Roll</b>", "Rock &amp; &lt;b&gt;Roll&lt;/b&gt;"}}},
        NotificationCase{"PlainTextWhereMarkupIsNotRead",
                         false,
                         {{WindowState::Hidden, "Rock & <b>Roll</b>", "Rock & <b>Roll</b>"}}}),
    [](const ::testing::TestParamInfo<NotificationCase>& param) { return std::string(param.param.name); });

// The titles go out without the event loop being run in between by the test, so a later one can be
// ready before the id of the first is known. Titles in the middle may be missing at the service;
// what counts is that "Four" comes last and that no notification after the first is sent as a new
// one.
TEST_F(DesktopSessionTest, TitlesSentFasterThanTheServiceAnswersStillReplaceTheLastOne) {
  FakeNotificationServer server;
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  form_.hide();
  for (const char* title : {"One", "Two", "Three", "Four"}) {
    SendTitle(title);
  }
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return !server.Received().empty() && server.Received().back().body == "Four"; }, kWaitMs));
  for (size_t i = 1; i < server.Received().size(); ++i) {
    EXPECT_EQ(server.Received()[i].replacesId, server.Received()[i - 1].id) << i;
  }
}

TEST_F(DesktopSessionTest, WithoutANotificationServiceTitlesGoUnnoticedAndLaterOnesReachOneThatStarts) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  form_.hide();
  SendTitle("Unheard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AnnouncedTitle("Unheard"); }, kWaitMs));
  // The failed question about the service's abilities comes back before the next title is sent.
  client_->Get(kPlayer, QStringLiteral("PlaybackStatus"));
  // Runs the event loop for a moment so that replies still under way are delivered while no
  // service exists.
  QTest::qWait(50);
  FakeNotificationServer server;
  SendTitle("Heard");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !server.Received().empty(); }, kWaitMs));
  // The first notification received is the new title, so the one sent without a service is not
  // delivered late. It got no id either, which leaves nothing to replace.
  EXPECT_EQ(server.Received().front().body, "Heard");
  EXPECT_EQ(server.Received().front().replacesId, 0u);
}

}  // namespace
