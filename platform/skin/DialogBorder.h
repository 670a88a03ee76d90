// A dialog border without border icons for a top-level window: a title bar and a thin frame, no
// window menu, minimize, maximize or close button, where the window manager follows Motif hints
// (X11). Qt names that combination as no hint at all, which window managers read as every button.
#pragma once

class QWidget;

namespace platform {

// Call once the window has its native window and before it is mapped (its show event); without
// X11 it does nothing.
void UseDialogBorder(QWidget* window);

}  // namespace platform
