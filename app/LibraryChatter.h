// The libraries below the program talk on the terminal about things that are no fault of a run:
// ALSA and PipeWire about devices and configuration files they probed, the browser engine about
// its internal log (its process routes its Qt messages itself), Qt about a missing runtime folder. That chatter
// stays off the terminal unless AWC_DEBUG=1 asks for it; Qt's warnings and errors stay on.
#pragma once

#include <QString>
#include <QtGlobal>

inline constexpr const char* kDebugVariable = "AWC_DEBUG";

// Whether the value of AWC_DEBUG (null when unset) asks for the libraries' chatter.
bool LibraryChatterWanted(const char* debug_value);

// Unless debug_value asks for the chatter: quiets ALSA's and PipeWire's messages and the browser
// engine's log, and drops Qt's chatter messages. Call before the QApplication exists.
void RouteLibraryChatter(const char* debug_value);

// Whether Qt's message is chatter rather than a warning a user may need.
bool IsLibraryChatter(QtMsgType type, const QString& message);

// The browser engine's command-line flags with its log limited to fatal errors, unless the
// flags already choose a log level.
QByteArray QuietBrowserFlags(const QByteArray& flags);
