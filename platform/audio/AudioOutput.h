// The one output device (SDL2): signed 16-bit stereo at the rate BASS_Init asked for. Streams
// attach their sample queues to it; its callback mixes them with the volume applied. A machine
// without sound (no sound server, no card) has no device: HasDevice says so before a stream
// plays, and asks the sound driver afresh each time, so that a sound server started later is used.
//
// The device is open only while a stream has sound for it: SDL keeps writing silence to an open
// device, which on a desktop sound server is a stream that never ends (the card cannot suspend,
// the output thread wakes 43 times a second) and puts a device buffer of silence ahead of every
// station's first sound.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/ThreadSafety.h"
#include "platform/audio/PcmQueue.h"

namespace audio {

class AudioOutput {
 public:
  // The program-wide output; it lives until the program ends, as the output threads may.
  static AudioOutput& Instance();

  // Returns 0 or a BASS_ERROR_ code. Starts the sound driver where there is one; the device
  // opens on first need.
  int Open(int rate) AWC_EXCLUDES(device_mutex_);
  // Whether a device can be had for a stream about to play: at once while one is open or the
  // last one opened; else the driver starts afresh and a device is opened and closed to see.
  bool HasDevice() AWC_EXCLUDES(device_mutex_);
  bool IsInitialized() const;
  int Rate() const;
  void SetVolume(int level);
  // Samples the device takes at each call of its callback: a queue that holds this many when
  // the device opens plays its first call whole.
  static std::size_t PeriodSamples();

  void Attach(std::shared_ptr<PcmQueue> queue) AWC_EXCLUDES(sources_mutex_);
  // Once it returns, the output thread takes nothing more from queue.
  void Detach(const PcmQueue* queue) AWC_EXCLUDES(sources_mutex_);

  // The device is open from the first Acquire to the Release that balances it. Blocks while the
  // device opens or closes (a few milliseconds): for the streams' own threads, not the caller's.
  void Acquire() AWC_EXCLUDES(device_mutex_);
  void Release() AWC_EXCLUDES(device_mutex_);

 private:
  AudioOutput() = default;
  ~AudioOutput() = delete;  // SDL's output thread may outlive main
  // SDL's output thread.
  static void Mix(void* self, std::uint8_t* stream, int length);

  std::atomic<int> rate_{0};
  std::atomic<int> volume_{100};
  // When the output thread last mixed, in steady-clock ticks; 0 from each opening of the device
  // to its first call, as a closed device is not called.
  std::atomic<std::chrono::steady_clock::rep> last_mix_{0};
  // The streams' threads open and close the device as they start and end.
  awc::Mutex device_mutex_;
  std::uint32_t device_ AWC_GUARDED_BY(device_mutex_) = 0;
  int users_ AWC_GUARDED_BY(device_mutex_) = 0;
  bool driver_started_ AWC_GUARDED_BY(device_mutex_) = false;
  // The last device asked for opened: the next stream need not look again.
  bool device_opened_ AWC_GUARDED_BY(device_mutex_) = false;
  // Read by the output thread, changed by streams starting and stopping. The output thread is
  // SDL's and a new one with every opening of the device, so the mix's scratch space is held
  // under this lock rather than owned by a thread.
  awc::Mutex sources_mutex_;
  std::vector<std::shared_ptr<PcmQueue>> sources_ AWC_GUARDED_BY(sources_mutex_);
  std::vector<std::int16_t> scratch_ AWC_GUARDED_BY(sources_mutex_);
};

// Holds the output device open for as long as it lives, from Acquire on.
class OutputUse {
 public:
  explicit OutputUse(AudioOutput& output) : output_(output) {}
  ~OutputUse();
  OutputUse(const OutputUse&) = delete;
  OutputUse& operator=(const OutputUse&) = delete;
  void Acquire();

 private:
  AudioOutput& output_;
  bool held_ = false;
};

}  // namespace audio
