// The one output device (SDL2): signed 16-bit stereo at the rate BASS_Init asked for. Streams
// attach their sample queues to it; its callback mixes them with the volume applied. A machine
// without sound gets SDL's silent dummy device instead of an error.
//
// The device is open only while a stream has sound for it: SDL keeps writing silence to an open
// device, which on a desktop sound server is a stream that never ends (the card cannot suspend,
// the output thread wakes 43 times a second) and puts a device buffer of silence ahead of every
// station's first sound.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/PcmQueue.h"

namespace audio {

class AudioOutput {
 public:
  // The program-wide output; it lives until the program ends, as the output threads may.
  static AudioOutput& Instance();

  // Returns 0 or a BASS_ERROR_ code. Starts the sound driver; the device opens on first need.
  int Open(int rate);
  bool IsInitialized() const;
  int Rate() const;
  void SetVolume(int level);
  // Samples the device takes at each call of its callback: a queue that holds this many when
  // the device opens plays its first call whole.
  static std::size_t PeriodSamples();

  void Attach(std::shared_ptr<PcmQueue> queue);
  // Once it returns, the output thread takes nothing more from queue.
  void Detach(const PcmQueue* queue);

  // The device is open from the first Acquire to the Release that balances it. Blocks while the
  // device opens or closes (a few milliseconds): for the streams' own threads, not the caller's.
  void Acquire();
  void Release();

 private:
  AudioOutput() = default;
  // SDL's output thread.
  static void Mix(void* self, std::uint8_t* stream, int length);
  // A device of the driver in use, else of the dummy driver; 0 when neither opens.
  std::uint32_t OpenDeviceOrDummy();

  std::atomic<int> rate_{0};
  std::atomic<int> volume_{100};
  // Guards device_ and users_, changed by the streams' threads as they start and end.
  std::mutex device_mutex_;
  std::uint32_t device_ = 0;
  int users_ = 0;
  // Guards sources_, read by the output thread and changed by streams starting and stopping.
  std::mutex sources_mutex_;
  std::vector<std::shared_ptr<PcmQueue>> sources_;
  std::vector<std::int16_t> scratch_;  // output thread only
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
