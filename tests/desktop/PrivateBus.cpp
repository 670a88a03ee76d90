#include "tests/desktop/PrivateBus.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace desktoptest {

PrivateBus::PrivateBus() {
  // The daemon forks into the background and prints its address and pid first. Its configuration
  // names no service folders, so nothing the machine has installed is started on this bus.
  FILE* out = popen("dbus-daemon --config-file='" AWC_PRIVATE_BUS_CONFIG
                    "' --fork --print-address=1 --print-pid=1 2>/dev/null",
                    "r");
  if (out == nullptr) {
    throw std::runtime_error("cannot run dbus-daemon");
  }
  char address[1024] = {};
  long pid = 0;
  const bool read = std::fscanf(out, "%1023s %ld", address, &pid) == 2;
  pclose(out);
  if (!read) {
    throw std::runtime_error("dbus-daemon did not start");
  }
  address_ = address;
  pid_ = static_cast<pid_t>(pid);
  setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
}

PrivateBus::~PrivateBus() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
  }
}

}  // namespace desktoptest
