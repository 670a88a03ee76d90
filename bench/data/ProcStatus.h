// The process's own memory figures, for the benchmarks that weigh what something keeps resident.
#pragma once

#include <cstring>
#include <fstream>
#include <string>

// A field of /proc/self/status in MiB, such as "VmRSS" (resident now) or "VmHWM" (the peak); 0
// when the field is not there.
inline double StatusMiB(const char* field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field) && line[std::strlen(field)] == ':') {
      return std::stod(line.substr(std::strlen(field) + 1)) / 1024;
    }
  }
  return 0;
}
