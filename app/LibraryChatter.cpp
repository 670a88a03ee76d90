#include "app/LibraryChatter.h"

#include <dlfcn.h>

#include <QByteArray>
#include <QLoggingCategory>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

// ALSA's error handler type, declared here so that the program needs no ALSA headers: ALSA is
// loaded anyway by the audio output and the media player.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int err, const char* fmt,
                                  ...);
using AlsaSetErrorHandler = int (*)(AlsaErrorHandler handler);

void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// ALSA prints every failed probe of a device (a machine without a sound card, or a sound server
// in front of it) straight to stderr unless a handler takes them.
void QuietAlsa() {
  void* alsa = dlopen("libasound.so.2", RTLD_NOW);
  if (!alsa) return;
  // The handle stays open for the whole run, so that the handler stays set.
  if (auto set = reinterpret_cast<AlsaSetErrorHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) {
    set(IgnoreAlsaError);
  }
}

QtMessageHandler previous_handler = nullptr;

void DropChatter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (IsLibraryChatter(type, message)) return;
  previous_handler(type, context, message);
}

}  // namespace

bool LibraryChatterWanted(const char* debug_value) {
  return debug_value != nullptr && std::strcmp(debug_value, "1") == 0;
}

bool IsLibraryChatter(QtMsgType type, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) return false;
  // Qt then uses a runtime folder of its own; the window-less platform's note that it keeps no
  // window sizes. (The browser engine's process routes its own chatter.)
  return message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
         message == QLatin1String("This plugin does not support propagateSizeHints()");
}

QByteArray QuietBrowserFlags(const QByteArray& flags) {
  if (flags.contains("--log-level")) return flags;
  return flags.isEmpty() ? QByteArray("--log-level=3") : flags + " --log-level=3";
}

void RouteLibraryChatter(const char* debug_value) {
  if (LibraryChatterWanted(debug_value)) return;
  QuietAlsa();
  // Read when PipeWire starts, which is when an audio output opens; a choice in the
  // environment wins.
  setenv("PIPEWIRE_DEBUG", "0", 0);
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", QuietBrowserFlags(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS")));
  previous_handler = qInstallMessageHandler(DropChatter);
}
