/*
 * Passes samples between two threads through a bounded deque under one mutex; a single condition
 * variable serves both waits, for room and for emptiness, and closing ends both for good, as
 * nothing reopens the queue.
 */
#include "platform/audio/PcmQueue.h"

#include <algorithm>

namespace audio {

PcmQueue::PcmQueue(std::size_t capacity_samples) : capacity_(capacity_samples) {}

bool PcmQueue::Push(const std::int16_t* samples, std::size_t count) {
  awc::MutexLock lock(mutex_);
  while (count > 0) {
    while (!closed_ && samples_.size() >= capacity_) lock.Wait(room_);
    if (closed_) return false;
    // A block larger than the room goes in piece by piece: with capacity 10 and 8 held, 5 samples
    // go in as 2 now and 3 after a pull.
    std::size_t take = std::min(count, capacity_ - samples_.size());
    samples_.insert(samples_.end(), samples, samples + take);
    samples += take;
    count -= take;
  }
  return true;
}

std::size_t PcmQueue::Pull(std::int16_t* out, std::size_t count) {
  awc::MutexLock lock(mutex_);
  std::size_t take = std::min(count, samples_.size());
  std::copy_n(samples_.begin(), take, out);
  samples_.erase(samples_.begin(), samples_.begin() + static_cast<std::ptrdiff_t>(take));
  if (take > 0) room_.notify_all();
  return take;
}

bool PcmQueue::WaitUntilEmpty() {
  awc::MutexLock lock(mutex_);
  while (!closed_ && !samples_.empty()) lock.Wait(room_);
  return !closed_;
}

void PcmQueue::Close() {
  awc::MutexLock lock(mutex_);
  closed_ = true;
  samples_.clear();
  room_.notify_all();
}

}  // namespace audio
