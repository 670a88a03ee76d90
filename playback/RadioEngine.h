// RadioEngine: what the main window asks of its radio engine. The window holds its engine through
// this interface so that the window suites can put a recording engine in TVAudio's place (the
// audio library opens the output device once per process, and the suites make a window per
// test). Both engines implement it, so the compiler checks each against these operations.
#pragma once

#include <string>

#include "platform/messages/PlatformMessages.h"

class RadioEngine {
 public:
  virtual ~RadioEngine() = default;

  // Receives WM_AUDIO_NOTIFY; set by the creator before Init.
  platform::HWND WindowHandle = nullptr;

  virtual void Init() = 0;
  virtual void Play(const std::string& url) = 0;
  virtual void Stop() = 0;
  virtual void SetVolume(int level) = 0;
};
