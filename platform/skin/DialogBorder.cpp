/*
 * Writes the Motif hints property straight to the X server through Qt's own connection, asking the
 * window manager for a border and a title and allowing only moving.
 */
#include "platform/skin/DialogBorder.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <QWidget>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// The Motif window manager hints: which fields hold, the functions and decorations allowed.
constexpr std::uint32_t kHintsFunctions = 1u << 0;
constexpr std::uint32_t kHintsDecorations = 1u << 1;
constexpr std::uint32_t kFunctionMove = 1u << 2;
constexpr std::uint32_t kDecorationBorder = 1u << 1;
constexpr std::uint32_t kDecorationTitle = 1u << 3;

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
  // The 0 lets the server create the atom if no client has used the name yet.
  const auto cookie = xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (!reply) return XCB_ATOM_NONE;
  const xcb_atom_t atom = reply->atom;
  // The reply is allocated by xcb and belongs to the caller.
  std::free(reply);
  return atom;
}

}  // namespace

void UseDialogBorder(QWidget* window) {
  // Null when the application runs on a platform other than X11.
  auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
  if (!x11) return;
  xcb_connection_t* connection = x11->connection();
  const xcb_atom_t hints_atom = Atom(connection, "_MOTIF_WM_HINTS");
  if (hints_atom == XCB_ATOM_NONE) return;
  // The five fields are flags 1 | 2 = 3, functions 4, decorations 2 | 8 = 10, then input mode and
  // status, which stay 0 because their flags are not set.
  const std::array<std::uint32_t, 5> hints{kHintsFunctions | kHintsDecorations, kFunctionMove,
                                           kDecorationBorder | kDecorationTitle, 0, 0};
  xcb_change_property(connection, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(window->winId()),
                      hints_atom, hints_atom, 32, static_cast<std::uint32_t>(hints.size()), hints.data());
  // Sends the buffered request now, so that it is not left waiting in the client.
  xcb_flush(connection);
}

}  // namespace platform
