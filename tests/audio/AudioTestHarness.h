// What the engine tests share: one engine for the whole process (the library is initialized
// once) reporting to a window that records every notification, the captured output of SDL's disk
// driver, and waiting with the Qt event loop running.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "playback/TVAudioUnit.h"

struct Notice {
  AudioNotice code;
  std::string text;  // the text of the notices that carry one; the number of kAudioBuffering
};

class AudioTestHarness {
 public:
  // Makes the application, the recording window and the engine, capturing the output under the
  // test-runtime folder name; call once, before any test.
  static void Start(const std::string& name);
  static TVAudio& Engine();

  static std::vector<Notice>& Notices();
  // Called on the main thread as each notification arrives, after it is recorded.
  static void OnNotice(std::function<void(const Notice&)> hook);

  // Runs the event loop for ms, or until done() holds (checked every 10 ms); returns done().
  static bool PumpUntil(const std::function<bool()>& done, int ms);
  static void Pump(int ms);

  // The codes in order, runs of code 2 and of code 8 folded into "2+" and "8+", texts of codes
  // 3, 4 and 7 in brackets: "0 8+ 2+ 3[name] 7[title]".
  static std::string Trace(const std::vector<Notice>& notices);
  static bool Has(AudioNotice code);

  // Threads of this process.
  static int ThreadCount();

  // Whether the output device is open; it is only while a stream has sound for it.
  static bool DeviceOpen();
  // Bytes the device has played so far, all its openings back to back: signed 16-bit stereo at
  // 44.1 kHz.
  static std::uintmax_t CaptureSize();
  // The left channel of the capture from byte offset on.
  static std::vector<std::int16_t> CaptureLeft(std::uintmax_t offset);
};

// A suite's start, before its first test: AudioTestHarness::Start under the suite's name, then
// the library options (BASS_SetConfig option and value) that the suite runs with.
class HarnessEnvironment : public ::testing::Environment {
 public:
  using Options = std::vector<std::pair<DWORD, DWORD>>;
  explicit HarnessEnvironment(std::string name, Options options = {});
  void SetUp() override;

 private:
  std::string name_;
  Options options_;
};

// A test of the engine that starts with the engine stopped and no notices, and ends with the
// engine stopped and every thread started meanwhile gone (the worker, the stream's threads, the
// server's connections).
class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  int baseline_threads = 0;
};

// The tone in samples: root mean square level and frequency from zero crossings.
double Rms(const std::vector<std::int16_t>& samples);
double FrequencyOf(const std::vector<std::int16_t>& samples);
// The longest run of silence in samples of the left channel at 44.1 kHz, in milliseconds: a gap
// in a tone, which itself is never near zero for more than a sample or two.
double LongestSilenceMs(const std::vector<std::int16_t>& samples);
