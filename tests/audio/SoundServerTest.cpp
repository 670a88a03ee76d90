// The engine on SDL's PulseAudio driver in a process of its own, with a sound server of the test's
// own: a station played before the server runs reports that no sound device opens, and the next
// Play, once the server runs, is heard on it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"
#include "tests/support/TempDir.h"
#include "tests/support/WaitUntil.h"

namespace {

std::vector<AudioNotice> notices;

// Main thread.
platform::LRESULT Record(unsigned msg, platform::WPARAM code, platform::LPARAM) {
  if (msg == WM_AUDIO_NOTIFY) notices.push_back(static_cast<AudioNotice>(code));
  return 0;
}

bool Has(AudioNotice code) {
  for (const AudioNotice notice : notices) {
    if (notice == code) return true;
  }
  return false;
}

bool PumpUntil(const std::function<bool()>& done) {
  return awc_test::WaitUntil(done, awc_test::kGenerousWait, [] {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  });
}

bool Succeeds(const QString& program, const QStringList& arguments) {
  QProcess process;
  process.start(program, arguments);
  return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
         process.exitCode() == 0;
}

class SoundServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"home", "runtime", "config"}) {
      std::filesystem::create_directory(folder_.path() / folder);
    }
    ::chmod((folder_.path() / "runtime").c_str(), 0700);
    socket_ = (folder_.path() / "pulse.sock").string();
    setenv("HOME", (folder_.path() / "home").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (folder_.path() / "runtime").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (folder_.path() / "config").c_str(), 1);
    setenv("PULSE_SERVER", ("unix:" + socket_).c_str(), 1);
    setenv("SDL_AUDIODRIVER", "pulseaudio", 1);
  }

  void TearDown() override {
    for (QProcess* process : {&recorder_, &server_}) {
      process->kill();
      process->waitForFinished();
    }
  }

  void StartServer() {
    server_.setStandardErrorFile(QProcess::nullDevice());
    server_.start(
        "pulseaudio",
        {"-n", "--daemonize=no", "--exit-idle-time=-1", "--load=module-null-sink sink_name=awc",
         QString::fromStdString("--load=module-native-protocol-unix auth-anonymous=1 socket=" + socket_)});
    ASSERT_TRUE(server_.waitForStarted());
    ASSERT_TRUE(awc_test::WaitUntil([] { return Succeeds("pactl", {"info"}); }))
        << "PulseAudio did not start";
    ASSERT_TRUE(Succeeds("pactl", {"set-default-sink", "awc"}));
  }

  // The left channel of what the null sink plays, recorded for a while.
  std::vector<std::int16_t> Recorded() {
    recorder_.start("parec", {"--latency-msec=20", "-d", "awc.monitor", "--format=s16le", "--rate=44100",
                              "--channels=2", "--raw"});
    EXPECT_TRUE(recorder_.waitForStarted());
    // Half a second of stereo samples.
    constexpr qint64 kWanted = 44100 * 4 / 2;
    QByteArray bytes;
    PumpUntil([&] {
      bytes += recorder_.readAllStandardOutput();
      return bytes.size() >= kWanted;
    });
    std::vector<std::int16_t> left;
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4) {
      left.push_back(static_cast<std::int16_t>((static_cast<unsigned char>(bytes[i + 1]) << 8) |
                                               static_cast<unsigned char>(bytes[i])));
    }
    return left;
  }

  TempDir folder_;
  std::string socket_;
  QProcess server_;
  QProcess recorder_;
};

TEST_F(SoundServerTest, PlayWithoutASoundDeviceSaysSoAndTheNextPlayUsesAServerStartedSince) {
  int argc = 1;
  char name[] = "audio_sound_server_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  FaultServer stations;
  // The engine outlives the test: its threads may still run at the process's end.
  auto* engine = new TVAudio;
  engine->WindowHandle = platform::CreateMessageWindow(Record);
  engine->Init();

  engine->Play(stations.Url("/tone"));
  ASSERT_TRUE(PumpUntil([] { return Has(kAudioNoDevice) || Has(kAudioFailed); }));
  EXPECT_TRUE(Has(kAudioNoDevice));
  EXPECT_FALSE(Has(kAudioFailed));

  ASSERT_NO_FATAL_FAILURE(StartServer());
  notices.clear();
  engine->Play(stations.Url("/tone"));
  ASSERT_TRUE(PumpUntil([] { return Has(kAudioTitle) || Has(kAudioNoDevice) || Has(kAudioFailed); }));
  EXPECT_FALSE(Has(kAudioNoDevice));
  // The fault server's tone (the recording may begin before it does).
  EXPECT_GT(Rms(Recorded()), 300.0);
  engine->Stop();
}

}  // namespace
