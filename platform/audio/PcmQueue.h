// Decoded samples on their way from a stream's decoder thread to the output device's thread.
// Bounded: the decoder waits while it is full, so decoding runs only a little ahead of playback.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>

#include "core/ThreadSafety.h"

namespace audio {

class PcmQueue {
 public:
  explicit PcmQueue(std::size_t capacity_samples);

  // Decoder thread. Blocks while the queue is full; false once closed.
  bool Push(const std::int16_t* samples, std::size_t count);
  // Waits until the output has taken every sample; false once closed.
  bool WaitUntilEmpty();
  // Output thread. Takes up to count samples without waiting; returns how many.
  std::size_t Pull(std::int16_t* out, std::size_t count);
  void Close();

  // Output thread: the device was not served for a while although it was open, as when the
  // process was stopped (SIGSTOP, or a suspend that the network outlived).
  void MarkHeldUp() { held_up_ = true; }
  // Decoder thread: whether that happened since it last asked.
  bool TakeHeldUp() { return held_up_.exchange(false); }

 private:
  // Shared by the decoder and the output thread.
  awc::Mutex mutex_;
  std::condition_variable room_;  // also told when the queue runs empty
  std::deque<std::int16_t> samples_ AWC_GUARDED_BY(mutex_);
  const std::size_t capacity_;
  bool closed_ AWC_GUARDED_BY(mutex_) = false;
  std::atomic<bool> held_up_{false};
};

}  // namespace audio
