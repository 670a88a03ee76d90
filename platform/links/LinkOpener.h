// Web links opened in the desktop's browser (xdg-open). A link that cannot be opened (no browser,
// no opener) says so in one message box; the opener's own complaints stay off the terminal.
#pragma once

#include <string>

namespace platform {

// Main thread: starts the opener for address and returns at once; its answer arrives as an event.
void OpenLink(const std::string& address);

}  // namespace platform
