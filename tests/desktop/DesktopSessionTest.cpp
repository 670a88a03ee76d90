// The player on a private session bus, in-process on the real main window: the MPRIS 2 calls and
// properties, the single running copy, the song notifications to a notification service of the
// test's own, and the logos of directory stations from a local double of the directory.
#include <gtest/gtest.h>
#include <httplib.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "app/DesktopSession.h"
#include "app/MprisAdaptors.h"
#include "app/Unit1.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVAudioUnit.h"
#include "stations/LogoCache.h"
#include "tests/app/AppTestSupport.h"
#include "tests/app/RecordingAudio.h"
#include "tests/desktop/BusClient.h"
#include "tests/desktop/FakeNotificationServer.h"
#include "tests/desktop/PrivateBus.h"
#include "tests/stations/LogoFixtures.h"
#include "tests/stations/RadioBrowserDouble.h"
#include "tests/support/HttpTestServer.h"
#include "tests/support/TempDir.h"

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
  void SetUp() override {
    windows_.Start();
    ASSERT_EQ(ClaimInstance(), InstanceClaim::Owned);
    desktop_ = std::make_unique<TDesktopSession>(form_, logo_cache_.path());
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

  TempDir logo_cache_;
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
  // A live stream cannot pause or seek; with nothing playing there is nothing to skip to.
  for (const char* property : {"CanPause", "CanSeek", "CanGoNext", "CanGoPrevious"}) {
    EXPECT_FALSE(client_->Get(kPlayer, QString::fromLatin1(property)).toBool()) << property;
  }
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
  const QStringList schemes = client_->Get(kRoot, QStringLiteral("SupportedUriSchemes")).toStringList();
  EXPECT_TRUE(schemes.contains("http") && schemes.contains("https")) << schemes.join(' ').toStdString();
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
  EXPECT_EQ(beforeSong.value("xesam:title").toString(), StationName());
  SendTitle("Artist - First Song");
  ASSERT_TRUE(QTest::qWaitFor([&] { return AnnouncedTitle("First Song"); }, kWaitMs));
  const QVariantMap playing = Metadata();
  EXPECT_EQ(playing.value("xesam:title").toString(), "First Song");
  EXPECT_EQ(playing.value("xesam:artist").toStringList(), QStringList{"Artist"});
  EXPECT_EQ(playing.value("xesam:album").toString(), StationName());
  ASSERT_FALSE(apptest::RecordedAudio().played.empty());
  EXPECT_EQ(playing.value("xesam:url").toString().toStdString(), apptest::RecordedAudio().played.back());
  const QString track = playing.value("mpris:trackid").value<QDBusObjectPath>().path();
  EXPECT_FALSE(track.isEmpty());
  EXPECT_FALSE(track.startsWith("/org/mpris/"));

  // Playing the station again is a new track; stopping leaves none.
  client_->Call(kPlayer, QStringLiteral("Play"));
  EXPECT_NE(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), track);
  client_->Call(kPlayer, QStringLiteral("Stop"));
  EXPECT_EQ(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(),
            "/org/mpris/MediaPlayer2/TrackList/NoTrack");
}

struct StreamTitleCase {
  const char* stream_title;
  const char* artist;
  const char* title;
};

class StreamTitleTest : public ::testing::TestWithParam<StreamTitleCase> {};

TEST_P(StreamTitleTest, GivesTheArtistAndTheRest) {
  const SongParts parts = SplitStreamTitle(QString::fromUtf8(GetParam().stream_title));
  EXPECT_EQ(parts.artist, QString::fromUtf8(GetParam().artist));
  EXPECT_EQ(parts.title, QString::fromUtf8(GetParam().title));
}

INSTANTIATE_TEST_SUITE_P(
    Titles, StreamTitleTest,
    ::testing::Values(StreamTitleCase{"Artist - Song", "Artist", "Song"},
                      // Only the first separator divides: the rest may hold more.
                      StreamTitleCase{"AC/DC - Back in Black - Live", "AC/DC", "Back in Black - Live"},
                      StreamTitleCase{"Jingle", "", "Jingle"}, StreamTitleCase{"- Song", "", "- Song"},
                      StreamTitleCase{"Artist - ", "", "Artist - "},
                      StreamTitleCase{"Hyphen-ated-Title", "", "Hyphen-ated-Title"},
                      StreamTitleCase{"", "", ""}));

// Next and Previous from a row of the genre's list, and the row that then plays.
struct StepCase {
  const char* name;
  const char* method;
  int from;  // a row index; negative counts from the end
  int to;
};

class StepTest : public DesktopSessionTest, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepTest, PlaysTheNeighbouringRowWrappingAtTheEnds) {
  SelectStation();
  QTreeWidget* list = form_.ListView1;
  const int count = list->topLevelItemCount();
  ASSERT_GT(count, 2);
  const auto row = [count](int index) { return (index + count) % count; };
  list->setCurrentItem(list->topLevelItem(row(GetParam().from)));
  client_->Call(kPlayer, QStringLiteral("Play"));
  EXPECT_TRUE(client_->Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
  EXPECT_TRUE(client_->Get(kPlayer, QStringLiteral("CanGoPrevious")).toBool());
  client_->Call(kPlayer, QString::fromLatin1(GetParam().method));
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(apptest::RecordedAudio().played.size(), 2u);
  EXPECT_EQ(list->currentItem(), list->topLevelItem(row(GetParam().to)));
  EXPECT_EQ(Metadata().value("xesam:album").toString(), list->topLevelItem(row(GetParam().to))->text(0));
}

INSTANTIATE_TEST_SUITE_P(BothWays, StepTest,
                         ::testing::Values(StepCase{"Next", "Next", 0, 1},
                                           StepCase{"Previous", "Previous", 1, 0},
                                           StepCase{"NextFromTheLastIsTheFirst", "Next", -1, 0},
                                           StepCase{"PreviousFromTheFirstIsTheLast", "Previous", 0, -1}),
                         [](const ::testing::TestParamInfo<StepCase>& param) {
                           return std::string(param.param.name);
                         });

TEST_F(DesktopSessionTest, NextAfterAFailureSkipsTheStationAndNothingIsNextOnceStoppedOrElsewhere) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioFailed, 0);
  ASSERT_TRUE(client_->Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
  client_->Call(kPlayer, QStringLiteral("Next"));
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(Metadata().value("xesam:album").toString(), form_.ListView1->topLevelItem(1)->text(0));
  // The list shows another genre: the playing entry's neighbours are gone with it.
  form_.TreeView1->setCurrentItem(form_.TreeView1->findItems("Classical", Qt::MatchExactly).value(0));
  EXPECT_FALSE(client_->Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
  client_->Call(kPlayer, QStringLiteral("Next"));
  EXPECT_EQ(apptest::RecordedAudio().played.size(), 2u);
  client_->Call(kPlayer, QStringLiteral("Stop"));
  EXPECT_FALSE(client_->Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
}

TEST_F(DesktopSessionTest, OpenUriPlaysAnAddressAsARadioStation) {
  const QString address = QStringLiteral("http://127.0.0.1:9/live.mp3");
  client_->Call(kPlayer, QStringLiteral("OpenUri"), {address});
  EXPECT_EQ(Status(), "Playing");
  ASSERT_EQ(apptest::RecordedAudio().played.size(), 1u);
  EXPECT_EQ(apptest::RecordedAudio().played.back(), address.toStdString());
  EXPECT_EQ(Metadata().value("xesam:url").toString(), address);
  EXPECT_EQ(Metadata().value("xesam:album").toString(), address);
  // Played from no list, it has no neighbours.
  EXPECT_FALSE(client_->Get(kPlayer, QStringLiteral("CanGoNext")).toBool());
}

TEST_F(DesktopSessionTest, AStationThatCannotBeReachedStopsTheStatusUntilItAnswersAgain) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  const QString track = Metadata().value("mpris:trackid").value<QDBusObjectPath>().path();
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioFailed, 0);
  EXPECT_EQ(Status(), "Stopped");
  // The engine goes on trying; once the station answers it is playing again, the same track.
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioBuffering, 40);
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(Metadata().value("xesam:title").toString(), StationName());
  EXPECT_EQ(Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(), track);
  // A Stop in between leaves it stopped: the engine's tries ended with it.
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioFailed, 0);
  client_->Call(kPlayer, QStringLiteral("Stop"));
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioBuffering, 40);
  EXPECT_EQ(Status(), "Stopped");
}

TEST_F(DesktopSessionTest, AStationWithoutASoundDeviceIsStopped) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  platform::SendMessageA(form_.MessageWindow, WM_AUDIO_NOTIFY, kAudioNoDevice, 0);
  EXPECT_EQ(Status(), "Stopped");
  EXPECT_EQ(windows_.StatusText(), "no sound device");
  // The next Play is the engine's next look for a device.
  client_->Call(kPlayer, QStringLiteral("Play"));
  EXPECT_EQ(Status(), "Playing");
  EXPECT_EQ(apptest::RecordedAudio().played.size(), 2u);
}

TEST_F(DesktopSessionTest, TheTVPlayersStopLeavesAPlayingStationPlaying) {
  SelectStation();
  client_->Call(kPlayer, QStringLiteral("Play"));
  // Calls the TV player's handler directly while the radio plays. A status taken from whichever
  // player reported last would turn to "Stopped" here.
  form_.WindowsMediaPlayer1PlayStateChange(static_cast<int>(TWMPPlayState::Stopped));
  EXPECT_EQ(Status(), "Playing");
}

// A live channel's player that gave up (the window stopped everything) and is back by itself.
TEST_F(DesktopSessionTest, TheTVPlayerBackByItselfIsPlayingAgain) {
  ASSERT_EQ(Status(), "Stopped");
  form_.WindowsMediaPlayer1PlayStateChange(static_cast<int>(TWMPPlayState::Playing));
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

// ---- Station logos ----

const std::string kLogo = logo_fixtures::Png(48, 48);
const std::string kOtherLogo = logo_fixtures::Png(64, 32);

// The stations' own sites, serving their favicons. A request for /held.png is answered only once
// Release() has been called.
class LogoSites {
 public:
  LogoSites() {
    Serve("/logo.png", kLogo, "image/png");
    Serve("/other.png", kOtherLogo, "image/png");
    // Said to be an image, and not one.
    Serve("/page.png", logo_fixtures::kHtmlPage, "image/png");
    server_.Get("/held.png", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex_);
      release_.wait(lock, [this] { return released_; });
      response.set_content(kLogo, "image/png");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = awc_test::ListenInBackground(server_);
  }
  ~LogoSites() {
    Release();
    server_.stop();
    thread_.join();
  }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void Release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    release_.notify_all();
  }

 private:
  void Serve(const std::string& path, const std::string& body, const char* type) {
    server_.Get(path, [body, type](const httplib::Request&, httplib::Response& response) {
      response.set_content(body, type);
    });
  }

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable release_;
  bool released_ = false;
};

class StationLogoTest : public DesktopSessionTest {
 protected:
  void SetUp() override {
    directory_.SetStations({
        {"u-logo", "Logo FM", "http://127.0.0.1:9/logo", "", "pop", 4, 1, sites_.Url("/logo.png")},
        {"u-page", "Page FM", "http://127.0.0.1:9/page", "", "pop", 3, 1, sites_.Url("/page.png")},
        {"u-held", "Held FM", "http://127.0.0.1:9/held", "", "pop", 2, 1, sites_.Url("/held.png")},
        {"u-other", "Other FM", "http://127.0.0.1:9/other", "", "pop", 1, 1, sites_.Url("/other.png")},
    });
    form_.DirectoryUrl = directory_.Url();
    DesktopSessionTest::SetUp();
  }
  void TearDown() override {
    // A fetch still waiting for its site would hold up the session's end until it timed out.
    sites_.Release();
    DesktopSessionTest::TearDown();
  }

  // Searches the directory for the station's name and plays the one station found.
  void PlayFromDirectory(const QString& name) {
    form_.TreeView1->setCurrentItem(apptest::FindTopLevel(form_.TreeView1, "Search"));
    // The last search kept by the store, loaded once Search is chosen, must not take the place of
    // this one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return form_.StationsLoaded; }, kWaitMs));
    form_.SearchEdit->setText(name);
    form_.SearchEditReturnPressed();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
          return form_.ListView1->topLevelItemCount() == 1 &&
                 form_.ListView1->topLevelItem(0)->text(0) == name;
        },
        kWaitMs))
        << name.toStdString();
    form_.ListView1->setCurrentItem(form_.ListView1->topLevelItem(0));
    client_->Call(kPlayer, QStringLiteral("Play"));
  }
  // The built-in station of SelectStation().
  void PlayBuiltIn() {
    SelectStation();
    client_->Call(kPlayer, QStringLiteral("Play"));
  }
  QString Track() { return Metadata().value("mpris:trackid").value<QDBusObjectPath>().path(); }
  // The artUrl of every metadata announced for track, in order.
  QStringList AnnouncedArt(const QString& track) const {
    QStringList art;
    for (const QVariantMap& change : client_->Changes) {
      const QVariantMap metadata = BusClient::AsMap(change.value(QStringLiteral("Metadata")));
      if (metadata.value("mpris:trackid").value<QDBusObjectPath>().path() == track &&
          metadata.contains("mpris:artUrl")) {
        art.append(metadata.value("mpris:artUrl").toString());
      }
    }
    return art;
  }
  // Waits until track's logo has been announced; its artUrl, empty when none came.
  QString AnnouncedLogo(const QString& track) const {
    EXPECT_TRUE(QTest::qWaitFor([&] { return !AnnouncedArt(track).isEmpty(); }, kWaitMs))
        << "no logo for " << track.toStdString();
    return AnnouncedArt(track).value(0);
  }
  // The bytes of the file that artUrl names in the logo cache; "" when it names none there.
  std::string CachedBytes(const QString& art_url) const {
    const QUrl url(art_url);
    const std::filesystem::path file = url.toLocalFile().toStdString();
    if (url.scheme() != "file" || file.parent_path() != logo_cache_.path()) return "";
    return ReadFile(file);
  }
  // Logos are fetched one at a time in the order asked, and their answers taken in that order, so
  // that once the other station's logo shows, every logo asked for before it has been taken or
  // dropped.
  void PlayOtherAndWaitForItsLogo() {
    PlayFromDirectory("Other FM");
    const QString art = AnnouncedLogo(Track());
    EXPECT_EQ(CachedBytes(art), kOtherLogo) << art.toStdString();
  }
  // Hides the window, sends a title and gives the notification it brings.
  desktoptest::ReceivedNotification NotifiedTitle(FakeNotificationServer& server) {
    form_.hide();
    SendTitle("Artist - Song");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.Received().empty(); }, kWaitMs));
    return server.Received().empty() ? desktoptest::ReceivedNotification{} : server.Received().back();
  }

  LogoSites sites_;
  awc_test::RadioBrowserDouble directory_;
};

TEST_F(StationLogoTest, ADirectoryStationsLogoIsTheArtAndTheNotificationsImage) {
  FakeNotificationServer server;
  PlayFromDirectory("Logo FM");
  const QString art = AnnouncedLogo(Track());
  ASSERT_FALSE(art.isEmpty());
  EXPECT_EQ(CachedBytes(art), kLogo) << art.toStdString();
  EXPECT_EQ(Metadata().value("mpris:artUrl").toString(), art);

  const desktoptest::ReceivedNotification notified = NotifiedTitle(server);
  EXPECT_EQ(notified.hints.value("image-path").toString(), art);
  // The program's icon still names the sender.
  EXPECT_EQ(notified.appIcon, client_->Get(kRoot, QStringLiteral("DesktopEntry")).toString());

  // Played again, it is a new track with the same logo, from the cache.
  client_->Call(kPlayer, QStringLiteral("Play"));
  EXPECT_EQ(AnnouncedLogo(Track()), art);
}

// Stations whose play never shows a logo: the other station played after each shows that no
// answer for it is still to come.
struct NoLogoCase {
  const char* name;
  const char* directory_station;  // nullptr: the built-in station
};

class NoLogoTest : public StationLogoTest, public ::testing::WithParamInterface<NoLogoCase> {};

TEST_P(NoLogoTest, SendsNoArtAndNoImage) {
  FakeNotificationServer server;
  if (GetParam().directory_station != nullptr) {
    PlayFromDirectory(GetParam().directory_station);
  } else {
    PlayBuiltIn();
  }
  const QString track = Track();
  EXPECT_FALSE(NotifiedTitle(server).hints.contains("image-path"));
  PlayOtherAndWaitForItsLogo();
  EXPECT_TRUE(AnnouncedArt(track).isEmpty()) << AnnouncedArt(track).join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stations, NoLogoTest,
                         ::testing::Values(NoLogoCase{"AFaviconThatIsNotAnImage", "Page FM"},
                                           NoLogoCase{"ABuiltInStation", nullptr}),
                         logo_fixtures::CaseName<NoLogoCase>);

TEST_F(StationLogoTest, ALogoThatArrivesAfterTheUserSwitchedStationsIsNotShown) {
  PlayFromDirectory("Held FM");
  const QString held = Track();
  PlayBuiltIn();
  const QString built_in = Track();
  sites_.Release();
  PlayOtherAndWaitForItsLogo();
  EXPECT_TRUE(AnnouncedArt(held).isEmpty()) << AnnouncedArt(held).join(' ').toStdString();
  EXPECT_TRUE(AnnouncedArt(built_in).isEmpty()) << AnnouncedArt(built_in).join(' ').toStdString();
  EXPECT_EQ(CachedBytes(Metadata().value("mpris:artUrl").toString()), kOtherLogo);
  // The held logo did come, and was kept for a later play.
  EXPECT_EQ(ReadFile(logo_cache_.path() / (awc::stations::LogoFileStem(sites_.Url("/held.png")) + ".png")),
            kLogo);
}

}  // namespace
