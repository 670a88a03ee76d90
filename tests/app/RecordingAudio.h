// The window suites' radio engine: it records what the window asks of it instead of streaming,
// since the audio library opens its output device once per process and the suites make one main
// window per test. Its notifications are sent by the tests themselves, from threads of their own.
#pragma once

#include <string>
#include <vector>

namespace apptest {

struct AudioCalls {
  int inits = 0;
  std::vector<std::string> played;
  int stops = 0;
  std::vector<int> volumes;
};

// Main thread. Cleared by every ProgramWindows.
AudioCalls& RecordedAudio();

}  // namespace apptest
