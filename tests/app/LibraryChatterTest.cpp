// The libraries' chatter stays off the terminal unless asked for; Qt's real warnings stay on.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QtGlobal>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/LibraryChatter.h"

namespace {

// What the call writes to the process's stderr (the libraries write to the descriptor itself).
std::string StderrOf(const std::function<void()>& call) {
  char path[] = "/tmp/awc-chatter-XXXXXX";
  const int file = mkstemp(path);
  std::fflush(stderr);
  const int saved = dup(2);
  dup2(file, 2);
  call();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(file);
  std::ifstream in(path);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  unlink(path);
  return text;
}

// Opens an ALSA device that does not exist, as a probe on a machine without it does.
void ProbeMissingAlsaDevice() {
  using OpenPcm = int (*)(void** pcm, const char* name, int stream, int mode);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW);
  ASSERT_NE(alsa, nullptr);
  auto open = reinterpret_cast<OpenPcm>(dlsym(alsa, "snd_pcm_open"));
  ASSERT_NE(open, nullptr);
  void* pcm = nullptr;
  EXPECT_LT(open(&pcm, "awc_no_such_device", 0, 0), 0);
}

TEST(LibraryChatter, OnlyAwcDebugOneAsksForIt) {
  const struct {
    const char* value;
    bool wanted;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"yes", false}, {"1", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    EXPECT_EQ(LibraryChatterWanted(c.value), c.wanted);
  }
}

TEST(LibraryChatter, TellsChatterFromWarnings) {
  const struct {
    QtMsgType type;
    const char* message;
    bool chatter;
  } cases[] = {
      {QtWarningMsg, "QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/runtime-root'", true},
      {QtWarningMsg, "This plugin does not support propagateSizeHints()", true},
      {QtWarningMsg, "QStandardPaths: wrong permissions on runtime directory /tmp/x", false},
      {QtWarningMsg, "could not connect to display", false},
      {QtCriticalMsg, "This plugin does not support propagateSizeHints()", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(IsLibraryChatter(c.type, QString::fromUtf8(c.message)), c.chatter);
  }
}

TEST(LibraryChatter, BrowserLogLimitedUnlessTheFlagsChooseALevel) {
  const struct {
    const char* flags;
    const char* quiet;
  } cases[] = {
      {"", "--log-level=3"},
      {"--disable-gpu", "--disable-gpu --log-level=3"},
      {"--log-level=0 --disable-gpu", "--log-level=0 --disable-gpu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(QuietBrowserFlags(c.flags), QByteArray(c.quiet));
  }
}

// One process-wide switch: the run before it shows what the libraries print, the run after it
// that they print nothing while Qt's real warnings still come through.
TEST(LibraryChatter, RoutedAwayFromTheTerminalWhileWarningsStay) {
  unsetenv("PIPEWIRE_DEBUG");
  const std::string alsaBefore = StderrOf(ProbeMissingAlsaDevice);
  EXPECT_NE(alsaBefore.find("ALSA lib"), std::string::npos) << alsaBefore;
  RouteLibraryChatter(nullptr);
  EXPECT_EQ(StderrOf(ProbeMissingAlsaDevice), "");
  EXPECT_STREQ(getenv("PIPEWIRE_DEBUG"), "0");
  EXPECT_EQ(StderrOf([] { qWarning("QStandardPaths: XDG_RUNTIME_DIR not set, defaulting to '/tmp/x'"); }),
            "");
  EXPECT_EQ(StderrOf([] { qWarning("This plugin does not support propagateSizeHints()"); }), "");
  const std::string warning = StderrOf([] { qWarning("a warning the user needs"); });
  EXPECT_NE(warning.find("a warning the user needs"), std::string::npos) << warning;
}

}  // namespace
