/*
 * Moves bytes from writer to reader through one string guarded by mutex_: Write appends, Read
 * copies out from read_offset_ and advances consumed_, the running total in which positions and
 * seams are counted. New bytes, the end, a seam and an abort signal changed_, on which the waiting
 * calls sleep. In the other direction, a full buffer pauses the writer, and the Read that brings
 * it below capacity calls the room listener. Listeners are called with mutex_ released.
 */
#include "platform/audio/DownloadBuffer.h"

#include <algorithm>
#include <cstring>

namespace audio {
namespace {
// Read bytes are dropped from the front in batches, so that a long stream does not grow memory.
constexpr std::size_t kCompactAfter = 64 * 1024;
}  // namespace

void DownloadBuffer::SetCapacity(std::size_t capacity) {
  awc::MutexLock lock(mutex_);
  capacity_ = capacity;
}

std::size_t DownloadBuffer::Capacity() const {
  awc::MutexLock lock(mutex_);
  return capacity_;
}

bool DownloadBuffer::Write(const char* data, std::size_t size) {
  awc::MutexLock lock(mutex_);
  // Kept whole even when it overfills: with a capacity of 100 and 90 bytes held, writing 20 holds
  // 110 and returns false, while DownloadPosition counts only 100 of them.
  held_.append(data, size);
  changed_.notify_all();
  writer_paused_ = held_.size() - read_offset_ >= capacity_;
  return !writer_paused_;
}

void DownloadBuffer::Finish() {
  awc::MutexLock lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void DownloadBuffer::SetRoomListener(std::function<void()> listener) {
  awc::MutexLock lock(mutex_);
  room_listener_ = std::move(listener);
}

long DownloadBuffer::Read(char* out, std::size_t size) {
  std::function<void()> wake_writer;
  std::function<void(bool)> tell_resumed;
  long count = 0;
  {
    awc::MutexLock lock(mutex_);
    bool resumed = false;
    std::optional<long> taken;
    // No value means that a stall has just begun; once the listener has been told, the next
    // TakeLocked finds stalled_ set and waits for the refill.
    while (!(taken = TakeLocked(lock, out, size, resumed))) {
      // The listener may take other locks.
      std::function<void(bool)> tell_stalled = stall_listener_;
      lock.Unlock();
      tell_stalled(true);
      lock.Lock();
    }
    count = *taken;
    if (resumed) tell_resumed = stall_listener_;
    // Clearing writer_paused_ makes the listener run once for each pause, however many reads
    // follow.
    if (count > 0 && writer_paused_ && HeldLocked() < capacity_) {
      writer_paused_ = false;
      wake_writer = room_listener_;
    }
  }
  if (tell_resumed) tell_resumed(false);
  if (wake_writer) wake_writer();
  return count;
}

std::optional<long> DownloadBuffer::TakeLocked(awc::MutexLock& lock, char* out, std::size_t size,
                                               bool& resumed) {
  while (true) {
    if (aborted_) return -1;
    // Comes before the test for held bytes, because those behind a seam belong to the next
    // response.
    if (AtSeamLocked()) return 0;
    if (stalled_) {
      while (!aborted_ && !finished_ && HeldLocked() < resume_size_) lock.Wait(changed_);
      if (aborted_) return -1;
      stalled_ = false;
      // A download that ended short of the resume size plays out what is left; it has not resumed.
      resumed = HeldLocked() >= resume_size_;
      // Back to the top, as a seam may have been marked during the wait, or the download may have
      // ended with nothing held.
      continue;
    }
    if (HeldLocked() > 0) break;
    if (finished_) return 0;
    if (stall_listener_) {
      stalled_ = true;
      return std::nullopt;
    }
    while (!aborted_ && !finished_ && HeldLocked() == 0) lock.Wait(changed_);
  }
  std::size_t available = HeldLocked();
  // With consumed_ at 1000, a seam at 1200 and 500 bytes held, a read gets at most 200.
  if (!seams_.empty()) available = std::min<std::size_t>(available, seams_.front() - consumed_);
  std::size_t take = std::min(size, available);
  std::memcpy(out, held_.data() + read_offset_, take);
  read_offset_ += take;
  consumed_ += take;
  // Only read_offset_ restarts; consumed_ does not, so positions and seams stay valid.
  if (read_offset_ >= kCompactAfter) {
    held_.erase(0, read_offset_);
    read_offset_ = 0;
  }
  return static_cast<long>(take);
}

bool DownloadBuffer::PassSeam() {
  awc::MutexLock lock(mutex_);
  if (!AtSeamLocked()) return false;
  seams_.pop_front();
  return true;
}

void DownloadBuffer::MarkSeam() {
  awc::MutexLock lock(mutex_);
  // The seam lies behind everything written so far, including bytes beyond the capacity.
  seams_.push_back(consumed_ + HeldLocked());
  changed_.notify_all();
}

void DownloadBuffer::EnableStalls(std::size_t resume_size, std::function<void(bool stalled)> listener) {
  awc::MutexLock lock(mutex_);
  resume_size_ = resume_size;
  stall_listener_ = std::move(listener);
}

void DownloadBuffer::WaitFor(std::size_t size) {
  awc::MutexLock lock(mutex_);
  while (!aborted_ && !finished_ && HeldLocked() < size) lock.Wait(changed_);
}

std::string DownloadBuffer::Peek(std::size_t size) const {
  awc::MutexLock lock(mutex_);
  return held_.substr(read_offset_, size);
}

void DownloadBuffer::Abort() {
  awc::MutexLock lock(mutex_);
  aborted_ = true;
  changed_.notify_all();
}

bool DownloadBuffer::Finished() const {
  awc::MutexLock lock(mutex_);
  return finished_;
}

std::size_t DownloadBuffer::HeldLocked() const { return held_.size() - read_offset_; }

bool DownloadBuffer::AtSeamLocked() const { return !seams_.empty() && seams_.front() == consumed_; }

std::size_t DownloadBuffer::VisibleLocked() const {
  std::size_t held = HeldLocked();
  // After the end the excess counts too, so that EndPosition covers all that is left to read.
  return finished_ ? held : std::min(held, capacity_);
}

std::uint64_t DownloadBuffer::DownloadPosition() const {
  awc::MutexLock lock(mutex_);
  return consumed_ + VisibleLocked();
}

std::uint64_t DownloadBuffer::DownloadPositionAfterProgress(std::chrono::milliseconds bound) {
  awc::MutexLock lock(mutex_);
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // On the first call last_polled_download_ is empty and equals no position, so the answer comes
  // without waiting.
  while (!aborted_ && !finished_ && consumed_ + VisibleLocked() == last_polled_download_) {
    if (!lock.WaitUntil(changed_, deadline)) break;
  }
  last_polled_download_ = consumed_ + VisibleLocked();
  return *last_polled_download_;
}

std::uint64_t DownloadBuffer::CurrentPosition() const {
  awc::MutexLock lock(mutex_);
  return consumed_;
}

std::uint64_t DownloadBuffer::EndPosition() const {
  awc::MutexLock lock(mutex_);
  return finished_ ? VisibleLocked() : capacity_;
}

}  // namespace audio
