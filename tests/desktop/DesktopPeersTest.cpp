// The real program on a private session bus and a virtual display with a window manager, driven
// by real peers: playerctl for the media controls, a second launch of the program, a local
// Icecast whose titles change, and a notification service of the test's own. The program plays
// local stations through the run-time catalog override.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <memory>
#include <vector>

#include "tests/desktop/FakeNotificationServer.h"
#include "tests/desktop/PrivateBus.h"

namespace {

using desktoptest::FakeNotificationServer;

constexpr int kWaitMs = 20000;
const QString kWindowName = QStringLiteral("^AirwaveConsole 1\\.102$");
const QString kStation = QStringLiteral("Local Tone");
const QString kSecondStation = QStringLiteral("Local Tone Again");

struct Ran {
  bool finished = false;
  int exitCode = -1;
  QString out;
};

// Runs a program to its end while the event loop keeps serving the bus; one that overruns the
// deadline is killed and reported unfinished.
Ran RunToEnd(const QString& program, const QStringList& arguments, int timeoutMs = kWaitMs) {
  QProcess process;
  process.setProcessChannelMode(QProcess::SeparateChannels);
  process.start(program, arguments);
  Ran ran;
  ran.finished = QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
  if (!ran.finished) {
    process.kill();
    process.waitForFinished();
  }
  ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  ran.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
  return ran;
}

void StopProcess(std::unique_ptr<QProcess>& process) {
  if (process && process->state() != QProcess::NotRunning) {
    process->terminate();
    if (!process->waitForFinished(5000)) {
      process->kill();
      process->waitForFinished();
    }
  }
  process.reset();
}

// What every case shares: the bus, the display and its window manager, Icecast, the service and
// a catalog folder naming two local stations, "Local Tone" and kSecondStation (the same mount by
// another address, as the catalog's addresses are all different), under Radio > Local.
class Peers {
 public:
  Peers() {
    bus = std::make_unique<desktoptest::PrivateBus>();
    display = Start("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    if (!QTest::qWaitFor([&] { return display->canReadLine(); }, kWaitMs)) {
      throw std::runtime_error("Xvfb did not start");
    }
    qputenv("DISPLAY", ":" + display->readLine().trimmed());
    windowManager = Start("openbox", {"--sm-disable"});
    if (!QTest::qWaitFor(
            [] {
              return RunToEnd("xprop", {"-root", "_NET_SUPPORTING_WM_CHECK"}).out.contains("window id");
            },
            kWaitMs)) {
      throw std::runtime_error("openbox did not start");
    }
    // Icecast drops to a user of its own, which must reach its folder inside.
    QFile::setPermissions(work.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                           QFile::ExeGroup);
    const QString icecastDir = work.filePath("icecast");
    if (RunToEnd("bash", {AWC_ICECAST_SCRIPT, "start", icecastDir}, 60000).exitCode != 0) {
      throw std::runtime_error("icecast did not start");
    }
    icecastPort = ReadFile(icecastDir + "/port");
    icecastPassword = ReadFile(icecastDir + "/password");
    QDir().mkpath(work.filePath("runtime"));
    QFile::setPermissions(work.filePath("runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", work.filePath("runtime").toUtf8());
    // The program asks its bundled service on its socket in the runtime folder of the run's own.
    service = Start(AWC_SERVICE, {"--database", work.filePath("feedback.sqlite")});
    if (RunToEnd(AWC_SERVICE, {"--wait-ready"}).exitCode != 0) throw std::runtime_error("the service did not start");
    WriteCatalogs();
    qputenv("HOME", work.path().toUtf8());
    qputenv("XDG_CACHE_HOME", work.filePath("cache").toUtf8());
    qputenv("SDL_AUDIODRIVER", "dummy");
  }

  ~Peers() {
    RunToEnd("bash", {AWC_ICECAST_SCRIPT, "stop", work.filePath("icecast")});
    StopProcess(service);
    StopProcess(windowManager);
    StopProcess(display);
  }

  std::unique_ptr<QProcess> Start(const QString& program, const QStringList& arguments) {
    auto process = std::make_unique<QProcess>();
    process->start(program, arguments);
    if (!process->waitForStarted()) throw std::runtime_error("cannot start " + program.toStdString());
    return process;
  }

  QStringList ProgramArguments() const { return {"--catalogs", work.filePath("catalogs")}; }

  // Has Icecast send the title to the station's listeners at the next metadata block.
  bool SetTitle(const QString& title) const {
    const QString url =
        QStringLiteral("http://127.0.0.1:%1/admin/metadata?mount=/tone.mp3&mode=updinfo&song=%2")
            .arg(icecastPort, QString::fromLatin1(QUrl::toPercentEncoding(title)));
    return RunToEnd("curl", {"-s", "-f", "-o", "/dev/null", "-u", "admin:" + icecastPassword, url})
               .exitCode == 0;
  }

  QTemporaryDir work;
  std::unique_ptr<desktoptest::PrivateBus> bus;
  std::unique_ptr<QProcess> display;
  std::unique_ptr<QProcess> windowManager;
  std::unique_ptr<QProcess> service;
  QString icecastPort;
  QString icecastPassword;

 private:
  static QString ReadFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return QString::fromUtf8(file.readAll()).trimmed();
  }

  void WriteCatalogs() const {
    const QString dir = work.filePath("catalogs");
    QDir().mkpath(dir);
    const QString base = "http://127.0.0.1:" + icecastPort;
    const std::vector<std::pair<QString, QString>> files = {
        {"radio_genres.tsv", "category\tgenres\nLocal\tTones\n"},
        {"radio.tsv", "id\tstation\tgenres\tbitrate\turl\tcategory\ttree_genres\tsource\n1\t" + kStation +
                          "\tTones\t128\t" + base + "/tone.mp3\tLocal\tTones\ttest\n2\t" + kSecondStation +
                          "\tTones\t128\t" + base + "/tone.mp3?again\tLocal\tTones\ttest\n"},
        {"tv_genres.tsv", "genre\nLocal\n"},
        {"tv.tsv",
         "station\tdescr\tgenre\turl\tsource\nLocal Channel\tunused\tLocal\t" + base + "/tv.m3u8\ttest\n"},
        {"trailer_genres.tsv", "genre\nLocal\n"},
        {"trailers.tsv",
         "genre\ttitle\trdate\tres\turl\tcredit\tsource\nLocal\tLocal Film\t2026-12-21\t360p\t" + base +
             "/film.mp4\tunused\ttest\n"},
    };
    for (const auto& [name, text] : files) {
      QFile file(dir + "/" + name);
      file.open(QIODevice::WriteOnly);
      file.write(text.toUtf8());
    }
  }
};

Peers* ThePeers = nullptr;
std::string PeersError;

// The peers live for the whole test program; a failed start fails every test with its reason.
class PeersEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    try {
      ThePeers = new Peers;
    } catch (const std::exception& error) {
      PeersError = error.what();
    }
  }
  void TearDown() override {
    delete ThePeers;
    ThePeers = nullptr;
  }
};

[[maybe_unused]] const auto* const kPeers = ::testing::AddGlobalTestEnvironment(new PeersEnvironment);

// Whether a program on the bus still holds the player's name. The bus lets go of it a moment
// after the process has ended, and a program started before then takes itself for a second copy.
bool PlayerNameIsTaken() {
  return RunToEnd("dbus-send",
                  {"--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                   "org.freedesktop.DBus.NameHasOwner", "string:org.mpris.MediaPlayer2.AirwaveConsole"})
      .out.contains("boolean true");
}

// Waits for the program's window; its X id, or empty when none showed.
QString AwaitWindow() {
  const Ran window = RunToEnd("xdotool", {"search", "--sync", "--onlyvisible", "--name", kWindowName}, 30000);
  return window.finished ? window.out.split('\n').first() : QString();
}

// A step of a case: a playerctl command, a new title on the station, the window manager's
// minimize, or a second launch of the program, which must end with 0.
enum class Do { Playerctl, Title, Minimize, SecondLaunch };
struct Step {
  Do what;
  const char* argument;
};
struct PeerCase {
  const char* name;
  std::vector<Step> steps;
  const char* query;  // playerctl arguments whose answer must become expected
  const char* expected;
  const char* windowState;            // the window manager's WM_STATE afterwards, or nullptr
  std::vector<const char*> notified;  // the notification bodies received, oldest first
};

// A failing row names its case.
void PrintTo(const PeerCase& c, std::ostream* os) { *os << c.name; }

class DesktopPeersTest : public ::testing::TestWithParam<PeerCase> {
 protected:
  void SetUp() override {
    ASSERT_NE(ThePeers, nullptr) << PeersError;
    notifications_ = std::make_unique<FakeNotificationServer>(true);
    ASSERT_TRUE(QTest::qWaitFor([] { return !PlayerNameIsTaken(); }, kWaitMs))
        << "the last program holds its name";
    program_ = ThePeers->Start(AWC_PROGRAM, ThePeers->ProgramArguments());
    window_ = AwaitWindow();
    ASSERT_FALSE(window_.isEmpty()) << "the window did not show";
    ASSERT_TRUE(QTest::qWaitFor([] { return Player({"status"}) == "Stopped"; }, kWaitMs));
    // Radio > Local, then its first station.
    Click(50, 31);
    Click(300, 53);
  }

  void TearDown() override {
    StopProcess(program_);
    notifications_.reset();
  }

  static QString Player(const QStringList& arguments) {
    return RunToEnd("playerctl", QStringList{"-p", "AirwaveConsole"} + arguments).out;
  }
  void Click(int x, int y) const {
    RunToEnd("xdotool",
             {"mousemove", "--window", window_, QString::number(x), QString::number(y), "click", "1"});
  }
  QString WindowState() const { return RunToEnd("xprop", {"-id", window_, "WM_STATE"}).out; }

  void Perform(const Step& step) {
    const QString argument = QString::fromUtf8(step.argument);
    switch (step.what) {
      case Do::Playerctl:
        ASSERT_EQ(RunToEnd("playerctl", QStringList{"-p", "AirwaveConsole"} + argument.split(' ')).exitCode,
                  0)
            << step.argument;
        break;
      case Do::Title:
        ASSERT_TRUE(ThePeers->SetTitle(argument));
        // The title reaches the program with the stream's next metadata block.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
              return Player({"metadata", "xesam:title"}) == argument;
            },
            kWaitMs))
            << step.argument;
        break;
      case Do::Minimize:
        RunToEnd("xdotool", {"windowminimize", window_});
        ASSERT_TRUE(QTest::qWaitFor([&] { return WindowState().contains("Iconic"); }, kWaitMs));
        break;
      case Do::SecondLaunch: {
        const Ran second = RunToEnd(AWC_PROGRAM, ThePeers->ProgramArguments(), kWaitMs);
        ASSERT_TRUE(second.finished) << "the second copy kept running";
        ASSERT_EQ(second.exitCode, 0);
        break;
      }
    }
  }

  std::unique_ptr<FakeNotificationServer> notifications_;
  std::unique_ptr<QProcess> program_;
  QString window_;
};

TEST_P(DesktopPeersTest, DrivesTheRunningProgram) {
  const PeerCase& row = GetParam();
  for (const Step& step : row.steps) {
    ASSERT_NO_FATAL_FAILURE(Perform(step));
  }
  const QStringList query = QString::fromUtf8(row.query).split(' ');
  QString answer;
  EXPECT_TRUE(QTest::qWaitFor([&] { return (answer = Player(query)) == row.expected; }, kWaitMs))
      << row.query << " answers " << answer.toStdString();
  if (row.windowState != nullptr) {
    EXPECT_TRUE(QTest::qWaitFor([&] { return WindowState().contains(row.windowState); }, kWaitMs))
        << WindowState().toStdString();
  }
  const auto& received = notifications_->Received();
  if (!row.notified.empty()) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() >= row.notified.size(); }, kWaitMs));
  }
  ASSERT_EQ(received.size(), row.notified.size());
  for (size_t i = 0; i < received.size(); ++i) {
    EXPECT_EQ(received[i].body, row.notified[i]) << i;
    EXPECT_EQ(received[i].summary, kStation) << i;
    EXPECT_EQ(received[i].replacesId, i == 0 ? 0u : received[i - 1].id) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Playerctl, DesktopPeersTest,
    ::testing::Values(
        PeerCase{"PlayPlaysTheSelectedStation", {{Do::Playerctl, "play"}}, "status", "Playing", nullptr, {}},
        PeerCase{"StopStops",
                 {{Do::Playerctl, "play"}, {Do::Playerctl, "stop"}},
                 "status",
                 "Stopped",
                 nullptr,
                 {}},
        // playerctl itself refuses "pause" where CanPause is false; its play-pause reaches the player.
        PeerCase{"PlayPauseStopsALiveStream",
                 {{Do::Playerctl, "play"}, {Do::Playerctl, "play-pause"}},
                 "status",
                 "Stopped",
                 nullptr,
                 {}},
        PeerCase{"PlayPauseStarts", {{Do::Playerctl, "play-pause"}}, "status", "Playing", nullptr, {}},
        PeerCase{"VolumeSetsTheSlider", {{Do::Playerctl, "volume 0.3"}}, "volume", "0.300000", nullptr, {}},
        PeerCase{"MetadataFollowsTheStreamsTitle",
                 {{Do::Playerctl, "play"}, {Do::Title, "Peer Song One"}},
                 "metadata --format {{album}}|{{artist}}|{{title}}",
                 "Local Tone||Peer Song One",
                 nullptr,
                 {}},
        // The media keys' Next and Previous walk the genre's two stations, wrapping at the ends.
        PeerCase{"NextPlaysTheNextStation",
                 {{Do::Playerctl, "play"}, {Do::Playerctl, "next"}},
                 "metadata --format {{status}}|{{album}}",
                 "Playing|Local Tone Again",
                 nullptr,
                 {}},
        PeerCase{"PreviousFromTheFirstPlaysTheLast",
                 {{Do::Playerctl, "play"}, {Do::Playerctl, "previous"}},
                 "metadata --format {{status}}|{{album}}",
                 "Playing|Local Tone Again",
                 nullptr,
                 {}},
        PeerCase{"NextThenPreviousComesBack",
                 {{Do::Playerctl, "play"}, {Do::Playerctl, "next"}, {Do::Playerctl, "previous"}},
                 "metadata --format {{status}}|{{album}}",
                 "Playing|Local Tone",
                 nullptr,
                 {}},
        PeerCase{"ASecondLaunchRaisesTheFirst",
                 {{Do::Minimize, ""}, {Do::SecondLaunch, ""}},
                 "status",
                 "Stopped",
                 "Normal",
                 {}},
        PeerCase{"MinimizedSongsAreNotifiedEachReplacingTheLast",
                 {{Do::Playerctl, "play"},
                  {Do::Minimize, ""},
                  {Do::Title, "Peer Song One"},
                  {Do::Title, "Peer Song Two"}},
                 "status",
                 "Playing",
                 "Iconic",
                 {"Peer Song One", "Peer Song Two"}},
        PeerCase{"NoNotificationWhileTheWindowIsInFront",
                 {{Do::Playerctl, "play"},
                  {Do::Title, "Peer Song One"},
                  {Do::Minimize, ""},
                  {Do::Title, "Peer Song Two"}},
                 "status",
                 "Playing",
                 "Iconic",
                 {"Peer Song Two"}}),
    [](const ::testing::TestParamInfo<PeerCase>& param) { return std::string(param.param.name); });

TEST_F(DesktopPeersTest, QuitOnTheBusEndsTheProgram) {
  const Ran quit =
      RunToEnd("dbus-send", {"--session", "--print-reply", "--dest=org.mpris.MediaPlayer2.AirwaveConsole",
                             "/org/mpris/MediaPlayer2", "org.mpris.MediaPlayer2.Quit"});
  EXPECT_EQ(quit.exitCode, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return program_->state() == QProcess::NotRunning; }, kWaitMs));
  EXPECT_EQ(program_->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program_->exitCode(), 0);
}

// The same program with no session bus at all: it starts, shows its window and says nothing; a
// second copy says that one is running, and ends.
TEST(DesktopWithoutABus, StartsShowsItsWindowSaysNothingAndKeepsASecondCopyOut) {
  ASSERT_NE(ThePeers, nullptr) << PeersError;
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + ThePeers->work.filePath("no-bus-here"));
  program.setProcessEnvironment(environment);
  program.start(AWC_PROGRAM, ThePeers->ProgramArguments());
  EXPECT_FALSE(AwaitWindow().isEmpty()) << "the window did not show";
  EXPECT_EQ(program.state(), QProcess::Running);
  // A second copy finds the first's lock in the runtime folder, says so and ends.
  QProcess second;
  second.setProcessEnvironment(environment);
  second.start(AWC_PROGRAM, ThePeers->ProgramArguments());
  ASSERT_TRUE(second.waitForFinished(kWaitMs)) << "the second copy kept running";
  EXPECT_EQ(second.exitCode(), 0);
  EXPECT_TRUE(QString::fromUtf8(second.readAllStandardError()).contains("already running"));
  EXPECT_EQ(program.state(), QProcess::Running);
  program.terminate();
  ASSERT_TRUE(program.waitForFinished(10000));
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardError()), "");
  EXPECT_EQ(QString::fromUtf8(program.readAllStandardOutput()), "");
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  QCoreApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
