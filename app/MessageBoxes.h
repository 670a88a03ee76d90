// The message boxes through which the libraries below the windows speak to the user.
#pragma once

#include <string>

#include "platform/dialogs/PlatformDialogs.h"

// Main thread. Shows text in the modal box of its kind and returns once the user closes it. The
// text is shown as plain text: it may come from the service, and a box that read it as rich text
// would render its markup and open its links, file: links included.
void ShowMessageBox(platform::MessageBoxKind kind, const std::string& text);
