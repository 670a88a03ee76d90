// Set-up of the browser engine that must happen before the QApplication exists.
#pragma once

namespace platform {

// Call once in main(), before constructing the QApplication: the engine shares OpenGL contexts
// with the widgets, and as root (where Chromium refuses to start sandboxed) it runs without its
// sandbox. Any other user keeps the sandbox.
void PrepareBrowserEngine();

}  // namespace platform
