// The browser engine's process keeps its start-up chatter off the terminal; Qt's real warnings stay.
#include <gtest/gtest.h>

#include "platform/browser/BrowserEngineChatter.h"

namespace {

// The message type counts as well as the text: the sandbox line is chatter as information but must
// stay visible as a critical message. The last row passes a null category, which has to be
// accepted and not taken for chatter.
TEST(BrowserEngineChatter, TellsChatterFromWarnings) {
  const struct {
    QtMsgType type;
    const char* category;
    const char* message;
    bool chatter;
  } cases[] = {
      {QtInfoMsg, "default", "Sandboxing disabled by user.", true},
      {QtInfoMsg, "qt.webenginecontext", "\n\nGL Type: desktop\nSurface Type: OpenGL", true},
      {QtDebugMsg, "qt.webenginecontext", "Init Parameters", true},
      {QtWarningMsg, "qt.webenginecontext", "Unable to initialize GL", false},
      {QtWarningMsg, "qt.qpa.xcb", "could not connect to display", false},
      {QtCriticalMsg, "default", "Sandboxing disabled by user.", false},
      {QtInfoMsg, nullptr, "a page's message", false},
  };
  for (const auto& c : cases) {
    // A failing row is named by its message, and the remaining rows still run.
    SCOPED_TRACE(c.message);
    EXPECT_EQ(platform::IsBrowserEngineChatter(c.type, c.category, QString::fromUtf8(c.message)), c.chatter);
  }
}

}  // namespace
