// The control's version comes from the probe program in a process of its own, as the same text the
// player library gives in-process; every way the probe can fail gives "0.0.0.0" in bounded time.
#include <gtest/gtest.h>
#include <mpv/client.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "platform/mediaplayer/MediaPlayerVersion.h"
#include "platform/mediaplayer/MediaPlayerVersionCheck.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"

namespace {

// An upper limit for answers that should come much sooner; a passing run does not wait this long.
constexpr int kGenerousWaitMs = 10000;

// The reference value: the API version of the mpv library linked into this test, put through the
// same formatting function.
QString InProcessVersion() { return MediaPlayerVersionInfo(true, mpv_client_api_version()); }

TEST(MediaPlayerVersionCheck, TheProbeGivesTheTextOfTheLibraryInProcess) {
  // The first module path does not exist, so a right answer also shows that the search goes on to
  // the next one.
  MediaPlayerVersionCheck check({AWC_MEDIA_PROBE_PROGRAM}, {"/nonexistent/libawc_media_engine.so", AWC_MEDIA_ENGINE_MODULE});
  check.Start();
  EXPECT_EQ(check.Answer(kGenerousWaitMs), InProcessVersion());
  // With no time left to wait, the text can only come from the answer already obtained.
  EXPECT_EQ(check.Answer(0), InProcessVersion());  // the first answer stays
}

TEST(MediaPlayerVersionCheck, TheControlAnswersWithTheProbesText) {
  const TWindowsMediaPlayer control;
  EXPECT_EQ(control.versionInfo(), InProcessVersion());
}

// A probe that never answers: a script that sleeps.
std::string WriteSleepingProbe(const QTemporaryDir& dir) {
  const QString path = dir.filePath(QStringLiteral("sleeping-probe"));
  QFile script(path);
  EXPECT_TRUE(script.open(QIODevice::WriteOnly));
  // exec replaces the shell with sleep, so the probe stays a single process and ending it leaves
  // no sleep behind.
  script.write("#!/bin/sh\nexec sleep 60\n");
  // Linux refuses to execute a file that is still open for writing, so it is closed before use.
  script.close();
  script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  return path.toStdString();
}

// Each row breaks one link of the chain: the module, its entry point, the probe program, its exit
// status or its answer. All of them must end in the same version text. Start is not called here,
// so Answer has to manage without it.
TEST(MediaPlayerVersionCheck, EveryFailureOfTheProbeMeansNoPlayerCore) {
  const QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const struct {
    const char* what;
    std::vector<std::string> probe;
    std::vector<std::string> modules;
    int wait_ms;
  } cases[] = {
      {"no engine module", {AWC_MEDIA_PROBE_PROGRAM}, {"/nonexistent/libawc_media_engine.so"}, kGenerousWaitMs},
      {"a module without the entry point", {AWC_MEDIA_PROBE_PROGRAM}, {AWC_NOT_AN_ENGINE_MODULE}, kGenerousWaitMs},
      {"no probe program", {"/nonexistent/awc-media-probe"}, {AWC_MEDIA_ENGINE_MODULE}, kGenerousWaitMs},
      {"a probe that fails", {"/bin/false"}, {AWC_MEDIA_ENGINE_MODULE}, kGenerousWaitMs},
      {"a probe that never answers", {WriteSleepingProbe(dir)}, {AWC_MEDIA_ENGINE_MODULE}, 300},
  };
  for (const auto& c : cases) {
    // Capturing starts before the check exists, so that anything it reports from its construction
    // on is caught.
    testing::internal::CaptureStderr();
    MediaPlayerVersionCheck check(c.probe, c.modules);
    QElapsedTimer waited;
    waited.start();
    EXPECT_EQ(check.Answer(c.wait_ms).toStdString(), "0.0.0.0") << c.what;
    // The 3000 ms are slack for process start and clean-up. The sleeping probe must be given up
    // within 3300 ms, far less than its 60 seconds, so waiting for it to finish would fail.
    EXPECT_LT(waited.elapsed(), c.wait_ms + 3000) << c.what;
    // The failure must also be reported on stderr. Fetching the text ends the capture, which lets
    // the next row start its own.
    EXPECT_NE(testing::internal::GetCapturedStderr().find("media player: no"), std::string::npos) << c.what;
  }
}

}  // namespace
