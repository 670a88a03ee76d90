// The browser engine's process talks on the terminal about its start-up (its GL set-up and
// parameters, the sandbox it turned off as root), which is no fault of a run. That chatter stays
// off the terminal unless the program's AWC_DEBUG=1 asks for it; Qt's warnings and errors stay on.
#pragma once

#include <QString>
#include <QtGlobal>

namespace platform {

// Whether Qt's message in the engine's process is chatter rather than a warning a user may need.
bool IsBrowserEngineChatter(QtMsgType type, const char* category, const QString& message);

// Drops the chatter from Qt's messages unless the environment's AWC_DEBUG is "1".
void RouteBrowserEngineChatter();

}  // namespace platform
