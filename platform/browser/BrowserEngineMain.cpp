// awc-browser-engine --channel-fd FD: the browser engine in a process of its own, so that the
// program loads neither Qt WebEngine nor the OpenGL stack that it needs until a page is shown. The
// program starts it with one end of a socketpair as FD and drives it over that channel
// (BrowserEngineHost); it ends when the channel closes, and with the program (which asks the
// kernel to end it when the program ends).
#include <fcntl.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/browser/BrowserEngineChatter.h"
#include "platform/browser/BrowserEngineFlags.h"
#include "platform/browser/BrowserEngineHost.h"
#include "platform/browser/WebEngineBrowserEngine.h"
#include "platform/gl/SoftwareGl.h"

namespace {

// The channel's descriptor from "--channel-fd FD"; -1 when absent or not open.
int ChannelFd(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--channel-fd") != 0) continue;
    char* end = nullptr;
    const long fd = std::strtol(argv[i + 1], &end, 10);
    if (end == argv[i + 1] || *end != '\0' || fd < 0 || fd > 1 << 20) return -1;
    return fcntl(static_cast<int>(fd), F_GETFD) == -1 ? -1 : static_cast<int>(fd);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int channel_fd = ChannelFd(argc, argv);
  if (channel_fd < 0) {
    std::fprintf(stderr, "usage: %s --channel-fd FD (started by AirwaveConsole)\n", argv[0]);
    return 2;
  }
  // The engine's own helper processes must not hold the channel open after this one ends.
  fcntl(channel_fd, F_SETFD, FD_CLOEXEC);
  platform::RouteBrowserEngineChatter();
  // Qt WebEngine shares OpenGL contexts with the widgets. As root Chromium refuses to start with
  // its sandbox; any other user keeps it. An explicit choice in the environment wins.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  // Read by the engine as it starts, in this process.
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", platform::WithoutMediaSession(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
  QApplication app(argc, argv);
  // The view composes through OpenGL by default, which on a software GL costs several times the
  // CPU of drawing in software. Read when the view's scene graph starts; a choice in the
  // environment wins.
  if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND") && platform::UsesSoftwareGl()) {
    qputenv("QT_QUICK_BACKEND", "software");
  }
  platform::BrowserEngineHost host(channel_fd, [] { return platform::MakeWebEngineBrowserEngine(nullptr); });
  if (!host.Serving()) return 1;
  return app.exec();
}
