#include "platform/messages/PlatformMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <future>

#include "core/ThreadSafety.h"

namespace platform {
namespace {

const QEvent::Type kSendEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One message in flight from another thread; a posted one has no sender waiting (reply_ null).
// Qt deletes a posted event that was never delivered
// (its receiver died, the application ended); the destructor then releases the waiting sender.
// Made on the sending thread and used on the window's, it is handed over by Qt's event queue
// (Post), so what the sender wrote (the event, the promise it waits on) is taken over before use.
class SendEvent : public QEvent {
 public:
  SendEvent(unsigned msg, WPARAM wparam, LPARAM lparam, std::promise<LRESULT>* reply)
      : QEvent(kSendEventType), msg_(msg), wparam_(wparam), lparam_(lparam), reply_(reply) {}
  ~SendEvent() override {
    AWC_TAKEN_OVER(this);
    if (reply_) reply_->set_value(0);
  }
  SendEvent(const SendEvent&) = delete;
  SendEvent& operator=(const SendEvent&) = delete;

  // Queues the event for window; the window's thread runs Deliver, or deletes it undelivered.
  static void Post(HWND window, SendEvent* event);

  void Deliver(const WindowProc& proc) {
    LRESULT result = 0;
    try {
      result = proc(msg_, wparam_, lparam_);
    } catch (...) {
      Reply(0);
      throw;
    }
    Reply(result);
  }

 private:
  void Reply(LRESULT result) {
    if (std::promise<LRESULT>* reply = std::exchange(reply_, nullptr)) reply->set_value(result);
  }

  unsigned msg_;
  WPARAM wparam_;
  LPARAM lparam_;
  std::promise<LRESULT>* reply_;
};

}  // namespace

class MessageWindow : public QObject {
 public:
  explicit MessageWindow(WindowProc proc) : proc_(std::move(proc)) {}

  LRESULT Call(unsigned msg, WPARAM wparam, LPARAM lparam) { return proc_(msg, wparam, lparam); }

 protected:
  bool event(QEvent* e) override {
    // Before its type is read: a SendEvent was handed over (Post); any other event takes nothing.
    AWC_TAKEN_OVER(e);
    if (e->type() != kSendEventType) return QObject::event(e);
    static_cast<SendEvent*>(e)->Deliver(proc_);
    return true;
  }

 private:
  WindowProc proc_;
};

void SendEvent::Post(HWND window, SendEvent* event) {
  AWC_HANDED_OVER(event);
  QCoreApplication::postEvent(window, event);
}

HWND CreateMessageWindow(WindowProc proc) { return new MessageWindow(std::move(proc)); }

void DestroyMessageWindow(HWND window) { delete window; }

LRESULT SendMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam) {
  if (!window) return 0;
  if (QThread::currentThread() == window->thread()) return window->Call(msg, wparam, lparam);
  std::promise<LRESULT> reply;
  std::future<LRESULT> result = reply.get_future();
  SendEvent::Post(window, new SendEvent(msg, wparam, lparam, &reply));
  return result.get();
}

void PostMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam) {
  if (window) SendEvent::Post(window, new SendEvent(msg, wparam, lparam, nullptr));
}

}  // namespace platform
