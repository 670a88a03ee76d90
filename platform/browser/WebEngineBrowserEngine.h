// The browser engine over Qt WebEngine. Only the browser engine's own process (awc-browser-engine)
// links it: Qt WebEngine needs OpenGL contexts shared before its QApplication exists.
#pragma once

#include <memory>

#include "platform/browser/BrowserEngine.h"

namespace platform {

// The view is a child of parent, or a window of its own without one.
std::unique_ptr<BrowserEngine> MakeWebEngineBrowserEngine(QWidget* parent);

}  // namespace platform
