// Window messages sent from any thread to a window that lives on the main thread, the way
// SendMessageA works: the sender waits until the window's procedure has handled the message and
// gets its result. No Qt here; the implementation runs over Qt events.
#pragma once

#include <cstdint>
#include <functional>

namespace platform {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
inline constexpr unsigned WM_USER = 0x0400;

class MessageWindow;
using HWND = MessageWindow*;
using WindowProc = std::function<LRESULT(unsigned msg, WPARAM wparam, LPARAM lparam)>;

// Makes a window that hands every message to proc on the calling thread, which must be the
// thread that runs the Qt event loop (the main thread). A QCoreApplication must exist.
HWND CreateMessageWindow(WindowProc proc);
// Destroys the window; senders still waiting for it are released with the result 0, and later
// sends to it are not possible (the handle is gone).
void DestroyMessageWindow(HWND window);

// Runs the window's procedure at once when called on the window's thread; from any other thread,
// queues the message to that thread and blocks until it has been handled. A null window gives 0.
LRESULT SendMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam);
// Queues the message to the window's thread and returns at once, from any thread, as PostMessageA
// does; the procedure runs there later and its result is dropped. A message still queued when the
// window is destroyed is dropped, so lparam must own nothing. The window must outlive the call: a
// poster stops posting before its window is destroyed. A null window drops the message.
void PostMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam);

}  // namespace platform
