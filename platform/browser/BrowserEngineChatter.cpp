#include "platform/browser/BrowserEngineChatter.h"

#include <cstring>

namespace platform {
namespace {

// The program's switch for the libraries' own messages, which its engine process inherits.
constexpr char kDebugVariable[] = "AWC_DEBUG";

QtMessageHandler previous_handler = nullptr;

void DropChatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsBrowserEngineChatter(type, context.category, message)) return;
  previous_handler(type, context, message);
}

}  // namespace

bool IsBrowserEngineChatter(QtMsgType type, const char* category, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) return false;
  // The engine's report of its GL set-up and start-up parameters.
  if (category && std::strcmp(category, "qt.webenginecontext") == 0) return type != QtWarningMsg;
  // Its note that the process, run as root, turned its sandbox off as it must.
  return message == QLatin1String("Sandboxing disabled by user.");
}

void RouteBrowserEngineChatter() {
  if (qgetenv(kDebugVariable) == "1") return;
  previous_handler = qInstallMessageHandler(DropChatter);
}

}  // namespace platform
