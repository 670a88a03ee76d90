// Window handlers run from Qt's event loop, which must not be left by an exception: an error that
// reaches a handler is shown in the error box, and the program carries on.
#pragma once

#include <exception>
#include <utility>

#include "platform/dialogs/PlatformDialogs.h"

template <typename Handler>
void RunHandler(Handler&& handler) {
  try {
    std::forward<Handler>(handler)();
  } catch (const std::exception& error) {
    platform::ShowMessage(error.what(), platform::MessageBoxKind::OwnedNoTitle);
  }
}
