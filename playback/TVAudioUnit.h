// TVAudio: plays one internet radio station at a time through the streaming audio library.
// Reports reach the main window as WM_AUDIO_NOTIFY, sent synchronously from the worker and the
// library's threads.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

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

 private:
  friend struct TVAudioCallbacks;

  // Worker thread: one station from connecting to playing, on behalf of generation.
  void StreamWorker(const std::string& url, std::uint64_t generation);
  // Sends the title in meta as code 7 on behalf of generation; a null meta sends nothing.
  void ParseMeta(const char* meta, std::uint64_t generation);
  // Any thread. Sends code to the window through RelayWindow, blocking until it is handled.
  void Notify(std::uint64_t generation, unsigned code, platform::LPARAM lparam);
  bool IsCurrent(std::uint64_t generation);
  // The worker's last step: it no longer runs, unless it was abandoned and another one does.
  void WorkerEnded(std::uint64_t generation);
  // Main thread. Passes a notice on to WindowHandle unless its worker has been abandoned.
  platform::LRESULT RelayNotice(unsigned msg, platform::WPARAM code, platform::LPARAM notice);

  // Guards Generation, ThreadHandle and Stream, which the worker and the main thread share.
  std::mutex StateLock;
  // Advanced by every Stop; a worker acts only while the generation it was started with is current,
  // which is how Stop abandons it without waiting.
  std::uint64_t Generation = 0;
  std::thread::id ThreadHandle;  // the running worker; empty when none runs
  std::uint32_t Stream = 0;      // the stream most recently created by a current worker
  // The engine's own window: workers' notices pass through it on the main thread, where those of
  // an abandoned worker are dropped, even when they were already waiting when Stop ran.
  platform::HWND RelayWindow = nullptr;
};

// The program-wide engine; the worker and the library callbacks reach it only through this.
extern TVAudio* GlobalAudio;
