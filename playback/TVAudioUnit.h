// TVAudio: plays one internet radio station at a time through the streaming audio library.
// Reports reach the main window as WM_AUDIO_NOTIFY, sent synchronously from the worker and the
// library's threads.
#pragma once

#include <cstdint>
#include <string>

#include "platform/messages/PlatformMessages.h"

// wParam 0..8: connecting, failed, buffering %, icy-name, bitrate, (5), (6), title, status text.
inline constexpr unsigned WM_AUDIO_NOTIFY = platform::WM_USER + 101;

class TVAudio {
 public:
  platform::HWND WindowHandle = nullptr;

  // Tests the library version, opens the default output device, switches pre-buffering off;
  // ends the program on failure.
  void Init();
  // Stops what plays and starts a worker for url; returns at once.
  void Play(const std::string& url);
  // Frees the stream and abandons a running worker; returns at once.
  void Stop();
  // 0 (silent) .. 100 (full).
  void SetVolume(int level);
  void ShowError(const std::string& text);
};

// The program-wide engine; the worker and the library callbacks reach it only through this.
extern TVAudio* GlobalAudio;
