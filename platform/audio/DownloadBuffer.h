// The download buffer between a stream's network thread (the writer) and its decoder (the
// reader). Its positions are what the library reports: the capacity, the bytes that have entered
// the buffer and the bytes the decoder has taken out. The writer may hand over more than fits;
// the excess waits outside the counted capacity and the writer is told to pause until the reader
// has made room. A reconnected stream's bytes follow a seam: the reader meets the end there, so
// that a fresh decoder starts on the new response. Once playing, a reader that finds the buffer
// empty is stalled until it has refilled to the resume size.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "core/ThreadSafety.h"

namespace audio {

class DownloadBuffer {
 public:
  void SetCapacity(std::size_t capacity);  // before the first Write
  std::size_t Capacity() const;

  // Writer side. Takes all of data; false when the buffer is full and the writer should pause
  // until the room listener is called.
  bool Write(const char* data, std::size_t size);
  // The download ended: readers get what is left, then the end.
  void Finish();
  // Called on the reader's thread once a read has made room for a paused writer.
  void SetRoomListener(std::function<void()> listener);
  // The bytes written from now on belong to a new response.
  void MarkSeam();
  // From now on an empty buffer stalls the reader until resume_size bytes are held (or the end);
  // listener(true) is called on the reader's thread as it stalls, listener(false) as it resumes.
  void EnableStalls(std::size_t resume_size, std::function<void(bool stalled)> listener);

  // Reader side. Blocks until data, the end, a seam or Abort. Returns the byte count, 0 at the
  // end or at a seam (until PassSeam), -1 once aborted.
  long Read(char* out, std::size_t size);
  // True, and reading goes on past it, when the reader stands at a seam.
  bool PassSeam();
  // Waits until at least size bytes are held, the download has ended or Abort was called.
  void WaitFor(std::size_t size);
  // A copy of the first size held bytes, taking nothing out.
  std::string Peek(std::size_t size) const;
  void Abort();
  bool Finished() const;

  // Positions, 64-bit; the library truncates them to 32 bits.
  std::uint64_t DownloadPosition() const;
  // DownloadPosition for a caller that polls it: when the position has not moved since this
  // call last answered, first waits up to bound for the next download progress, the end or
  // Abort, so that a polling loop sleeps instead of spinning while nothing arrives.
  std::uint64_t DownloadPositionAfterProgress(std::chrono::milliseconds bound);
  std::uint64_t CurrentPosition() const;
  // The capacity while downloading; what is left to read once the download has ended, so that
  // the fill level of a short download still reaches 100 %.
  std::uint64_t EndPosition() const;

 private:
  // Read's count, 0 or -1; none when the reader has just stalled, to be told to the stall
  // listener before taking again. Waits through lock.
  std::optional<long> TakeLocked(awc::MutexLock& lock, char* out, std::size_t size, bool& resumed)
      AWC_REQUIRES(mutex_);
  std::size_t VisibleLocked() const AWC_REQUIRES(mutex_);
  std::size_t HeldLocked() const AWC_REQUIRES(mutex_);
  bool AtSeamLocked() const AWC_REQUIRES(mutex_);

  // The writer and the reader run on different threads.
  mutable awc::Mutex mutex_;
  std::condition_variable changed_;
  std::size_t capacity_ AWC_GUARDED_BY(mutex_) = 0;
  std::string held_ AWC_GUARDED_BY(mutex_);  // unread bytes from read_offset_ on; may exceed the capacity
  std::size_t read_offset_ AWC_GUARDED_BY(mutex_) = 0;
  std::uint64_t consumed_ AWC_GUARDED_BY(mutex_) = 0;
  bool finished_ AWC_GUARDED_BY(mutex_) = false;
  bool aborted_ AWC_GUARDED_BY(mutex_) = false;
  bool writer_paused_ AWC_GUARDED_BY(mutex_) = false;
  std::function<void()> room_listener_ AWC_GUARDED_BY(mutex_);
  // Byte positions, counted as CurrentPosition counts.
  std::deque<std::uint64_t> seams_ AWC_GUARDED_BY(mutex_);
  std::optional<std::uint64_t> last_polled_download_ AWC_GUARDED_BY(mutex_);
  std::size_t resume_size_ AWC_GUARDED_BY(mutex_) = 0;
  bool stalled_ AWC_GUARDED_BY(mutex_) = false;
  std::function<void(bool stalled)> stall_listener_ AWC_GUARDED_BY(mutex_);
};

}  // namespace audio
