// The window suites' radio engine: it records what the window asks of it instead of streaming,
// since the audio library opens its output device once per process and the suites make one main
// window per test. ProgramWindows gives one to each main window before Init, in TVAudio's place
// behind the window's RadioEngine. Its notifications are sent by the tests themselves, from
// threads of their own.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "playback/RadioEngine.h"

namespace apptest {

struct AudioCalls {
  int inits = 0;
  std::vector<std::string> played;
  int stops = 0;
  std::vector<int> volumes;
  // The tap the window set last; a test feeds it as the stream would.
  std::shared_ptr<StreamTap> tap;
};

// Main thread. Cleared by every ProgramWindows.
AudioCalls& RecordedAudio();

class RecordingAudio final : public RadioEngine {
 public:
  void Init() override { ++RecordedAudio().inits; }
  void Play(const std::string& url) override {
    RecordedAudio().played.push_back(url);
    RecordedAudio().tap.reset();
  }
  void Stop() override {
    ++RecordedAudio().stops;
    RecordedAudio().tap.reset();
  }
  void SetTap(std::shared_ptr<StreamTap> tap) override { RecordedAudio().tap = std::move(tap); }
  std::string ResponseHead() override { return ""; }
  void SetVolume(int level) override { RecordedAudio().volumes.push_back(level); }
};

}  // namespace apptest
