// The one output device (SDL2): signed 16-bit stereo at the rate BASS_Init asked for. Streams
// attach their sample queues to it; its callback mixes them with the volume applied. A machine
// without sound gets SDL's silent dummy device instead of an error.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/PcmQueue.h"

namespace audio {

class AudioOutput {
 public:
  // The program-wide device; it lives until the program ends, as the output threads may.
  static AudioOutput& Instance();

  // Returns 0 or a BASS_ERROR_ code.
  int Open(int rate);
  bool IsOpen() const;
  int Rate() const;
  void SetVolume(int level);

  void Attach(std::shared_ptr<PcmQueue> queue);
  // Once it returns, the output thread takes nothing more from queue.
  void Detach(const PcmQueue* queue);

 private:
  AudioOutput() = default;
  // SDL's output thread.
  static void Mix(void* self, std::uint8_t* stream, int length);

  std::uint32_t device_ = 0;
  int rate_ = 0;
  std::atomic<int> volume_{100};
  // Guards sources_, read by the output thread and changed by streams starting and stopping.
  std::mutex sources_mutex_;
  std::vector<std::shared_ptr<PcmQueue>> sources_;
  std::vector<std::int16_t> scratch_;  // output thread only
};

}  // namespace audio
