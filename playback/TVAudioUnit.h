// TVAudio: plays one internet radio station at a time through the streaming audio library.
// Reports reach the main window as WM_AUDIO_NOTIFY, sent synchronously from the worker and the
// library's threads.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/messages/PlatformMessages.h"
#include "playback/RadioEngine.h"

inline constexpr unsigned WM_AUDIO_NOTIFY = platform::WM_USER + 101;

// WM_AUDIO_NOTIFY's wParam: what the notice reports. A text in lParam is a zero-terminated byte
// string that lives only while the notice is handled.
enum AudioNotice : unsigned {
  kAudioConnecting = 0,      // the worker starts, before it connects; lParam 0
  kAudioFailed = 1,          // the connection failed, or the stream gave up; lParam 0
  kAudioBuffering = 2,       // lParam: the buffer's fill level in percent
  kAudioStationName = 3,     // lParam: the text after "icy-name:"
  kAudioBitrate = 4,         // lParam: "bitrate: " and the text after "icy-br:"
  kAudioStationInfo = 5,     // never sent by this engine; shown like kAudioBitrate
  kAudioSongInfo = 6,        // never sent by this engine; shown like kAudioTitle
  kAudioTitle = 7,           // lParam: the stream title, possibly empty
  kAudioDownloadStatus = 8,  // lParam: a status text the library handed the download callback
  kAudioFailureCause = 9,    // lParam: what made the connection fail, in words; just before kAudioFailed
  kAudioNoDevice = 10,       // the station answered, but no sound device opens; lParam 0. Not tried again
};

// Whether the notice's lParam is a text rather than a number.
constexpr bool NoticeHasText(unsigned code) {
  return code == kAudioStationName || code == kAudioBitrate || code == kAudioTitle ||
         code == kAudioDownloadStatus || code == kAudioFailureCause || code == kAudioStationInfo ||
         code == kAudioSongInfo;
}

// A station that fails, at the start or after its reconnects have given up, is tried again a
// second later, then every RetryInterval until Stop or another Play (at once after a try that
// timed out, as nothing answered it): quietly (the window keeps showing the failure) until one try answers,
// which plays as after a short drop ("buffering... N%", then the station's name). Only a station that could
// not be reached is tried again, never one that answered with something that does not play.
//
// Threads. Every operation, the destructor too, runs on the main thread, the one that made the
// engine (checked in debug builds). Play starts a worker thread, a stall of the playing stream
// a rebuffering thread, and a failure a retrying thread. Both are detached, never joined: either may wait for
// seconds, in the audio library while it connects or in a send to the window, which the main thread cannot
// take while it waits in Stop or the destructor. Stop abandons them instead: it advances the generation
// (which also ends a retrying thread's wait), and a thread of a past generation starts nothing and has its
// notices dropped before they reach WindowHandle. After the engine is gone they touch only what is never
// freed: its Shared part, the relay window (never destroyed), and the audio library, which lives as long as
// the process and does not hand out a freed stream's handle again (handles count up). At the program's end a
// send of theirs that the main thread no longer takes waits until the process is gone; it holds no
// lock, so nothing else waits for it.
class TVAudio final : public RadioEngine {
 public:
  // Tests the library version, opens the default output device, switches pre-buffering off;
  // ends the program on failure.
  void Init() override;
  // Stops what plays and starts a worker for url; returns at once.
  void Play(const std::string& url) override;
  // Frees the stream and abandons a running worker; returns at once.
  void Stop() override;
  // 0 (silent) .. 100 (full).
  void SetVolume(int level) override;
  // The first bytes of a later try (what it needs to be recognized) reach no tap: the tap is
  // set on each stream once it has connected.
  void SetTap(std::shared_ptr<StreamTap> tap) override;
  // At most kResponseHeadBytes.
  std::string ResponseHead() override;
  static constexpr std::size_t kResponseHeadBytes = 64 * 1024;
  void ShowError(const std::string& text);

  // How long a failed station waits before each further try; shorter in the tests.
  std::chrono::milliseconds RetryInterval{std::chrono::seconds(15)};

  TVAudio();
  // Abandons the worker and frees the stream, as Stop does; waits for neither.
  ~TVAudio() override;
  TVAudio(const TVAudio&) = delete;
  TVAudio& operator=(const TVAudio&) = delete;

  // What the worker and the library's threads share with the engine: its generation, ThreadHandle,
  // Stream and the windows, under one lock. Opaque here. It is never freed (a destroyed engine's is
  // kept in a list, reachable), so that a thread still running when the engine is destroyed (at
  // the program's end, by its window) finds it intact, and finds itself abandoned.
  struct Shared;

 private:
  Shared* state_;
};

// The program-wide engine, set by its creator right after Init.
extern RadioEngine* GlobalAudio;
