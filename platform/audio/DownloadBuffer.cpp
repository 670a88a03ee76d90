#include "platform/audio/DownloadBuffer.h"

#include <algorithm>
#include <cstring>

namespace audio {
namespace {
// Read bytes are dropped from the front in batches, so that a long stream does not grow memory.
constexpr std::size_t kCompactAfter = 64 * 1024;
}  // namespace

void DownloadBuffer::SetCapacity(std::size_t capacity) {
  std::lock_guard lock(mutex_);
  capacity_ = capacity;
}

std::size_t DownloadBuffer::Capacity() const {
  std::lock_guard lock(mutex_);
  return capacity_;
}

bool DownloadBuffer::Write(const char* data, std::size_t size) {
  std::lock_guard lock(mutex_);
  held_.append(data, size);
  changed_.notify_all();
  writer_paused_ = held_.size() - read_offset_ >= capacity_;
  return !writer_paused_;
}

void DownloadBuffer::Finish() {
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

void DownloadBuffer::SetRoomListener(std::function<void()> listener) {
  std::lock_guard lock(mutex_);
  room_listener_ = std::move(listener);
}

long DownloadBuffer::Read(char* out, std::size_t size) {
  std::function<void()> wake_writer;
  long count = 0;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return aborted_ || finished_ || held_.size() > read_offset_; });
    if (aborted_) return -1;
    std::size_t available = held_.size() - read_offset_;
    if (available == 0) return 0;
    std::size_t take = std::min(size, available);
    std::memcpy(out, held_.data() + read_offset_, take);
    read_offset_ += take;
    consumed_ += take;
    count = static_cast<long>(take);
    if (read_offset_ >= kCompactAfter) {
      held_.erase(0, read_offset_);
      read_offset_ = 0;
    }
    if (writer_paused_ && held_.size() - read_offset_ < capacity_) {
      writer_paused_ = false;
      wake_writer = room_listener_;
    }
  }
  if (wake_writer) wake_writer();
  return count;
}

void DownloadBuffer::WaitFor(std::size_t size) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return aborted_ || finished_ || held_.size() - read_offset_ >= size; });
}

std::string DownloadBuffer::Peek(std::size_t size) const {
  std::lock_guard lock(mutex_);
  return held_.substr(read_offset_, size);
}

void DownloadBuffer::Abort() {
  std::lock_guard lock(mutex_);
  aborted_ = true;
  changed_.notify_all();
}

bool DownloadBuffer::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

std::size_t DownloadBuffer::VisibleLocked() const {
  std::size_t held = held_.size() - read_offset_;
  return finished_ ? held : std::min(held, capacity_);
}

std::uint64_t DownloadBuffer::DownloadPosition() const {
  std::lock_guard lock(mutex_);
  return consumed_ + VisibleLocked();
}

std::uint64_t DownloadBuffer::CurrentPosition() const {
  std::lock_guard lock(mutex_);
  return consumed_;
}

std::uint64_t DownloadBuffer::EndPosition() const {
  std::lock_guard lock(mutex_);
  return finished_ ? VisibleLocked() : capacity_;
}

}  // namespace audio
