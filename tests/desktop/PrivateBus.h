// A session bus of the test's own: a dbus-daemon started for the test program and stopped with
// it, whose address the program and every child it starts find in DBUS_SESSION_BUS_ADDRESS.
#pragma once

#include <sys/types.h>

#include <string>

namespace desktoptest {

class PrivateBus {
 public:
  // Starts the daemon; throws std::runtime_error when it does not start.
  PrivateBus();
  ~PrivateBus();
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;

  const std::string& Address() const { return address_; }

 private:
  std::string address_;
  pid_t pid_ = 0;
};

}  // namespace desktoptest
