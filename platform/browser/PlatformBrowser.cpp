#include "platform/browser/PlatformBrowser.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QtGlobal>

namespace platform {

void PrepareBrowserEngine() {
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  // An explicit choice in the environment wins.
  if (geteuid() == 0 && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
}

}  // namespace platform
