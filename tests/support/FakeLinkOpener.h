// The desktop's link opener (xdg-open) replaced, for as long as this lives, by a script that notes
// each address it is given and ends with the exit code asked for: no browser starts in a test.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

class FakeLinkOpener {
 public:
  explicit FakeLinkOpener(int exit_code = 0) : path_before_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    const std::filesystem::path script = folder_.path() / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >>'" << Log().string()
                          << "'\necho 'a complaint for the terminal' >&2\nexit " << exit_code << "\n";
    ::chmod(script.c_str(), 0755);
    setenv("PATH", (folder_.path().string() + ":" + path_before_).c_str(), 1);
  }
  ~FakeLinkOpener() { setenv("PATH", path_before_.c_str(), 1); }
  FakeLinkOpener(const FakeLinkOpener&) = delete;
  FakeLinkOpener& operator=(const FakeLinkOpener&) = delete;

  // The addresses opened so far, oldest first.
  std::vector<std::string> Opened() const {
    std::istringstream lines(ReadFile(Log()));
    std::vector<std::string> opened;
    for (std::string line; std::getline(lines, line);) opened.push_back(line);
    return opened;
  }

 private:
  std::filesystem::path Log() const { return folder_.path() / "opened"; }

  TempDir folder_;
  std::string path_before_;
};
