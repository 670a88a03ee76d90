/*
 * Hands work from other threads to the main thread through a locked queue and a window message,
 * whose handler empties the queue in one go.
 */
#include "app/MainThreadMailbox.h"

#include "app/HandlerGuard.h"

namespace {

constexpr unsigned kRunQueuedMessage = platform::WM_USER + 24;

}  // namespace

TMainThreadMailbox::TMainThreadMailbox()
    : window_(platform::CreateMessageWindow([this](unsigned msg, platform::WPARAM, platform::LPARAM) {
        if (msg == kRunQueuedMessage) RunQueued();
        return platform::LRESULT{0};
      })) {}

TMainThreadMailbox::~TMainThreadMailbox() { platform::DestroyMessageWindow(window_); }

void TMainThreadMailbox::Post(std::function<void()> work) {
  bool was_empty = false;
  {
    awc::MutexLock lock(mutex_);
    was_empty = queued_.empty();
    queued_.push_back(std::move(work));
  }
  // One message runs everything queued until it is handled.
  if (was_empty) platform::PostMessageA(window_, kRunQueuedMessage, 0, 0);
}

void TMainThreadMailbox::RunQueued() {
  std::deque<std::function<void()>> work;
  {
    awc::MutexLock lock(mutex_);
    // The swap empties the queue under the lock and the pieces run without it, so a piece may
    // itself call Post, which then finds an empty queue and posts a new message.
    work.swap(queued_);
  }
  for (auto& piece : work) RunHandler(piece);
}
