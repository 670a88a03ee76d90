#include "platform/messages/PlatformMessages.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>
#include <future>

namespace platform {
namespace {

const QEvent::Type kSendEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// One message in flight from another thread; a posted one has no sender waiting (reply_ null).
// Qt deletes a posted event that was never delivered
// (its receiver died, the application ended); the destructor then releases the waiting sender.
class SendEvent : public QEvent {
 public:
  SendEvent(unsigned msg, WPARAM wparam, LPARAM lparam, std::promise<LRESULT>* reply)
      : QEvent(kSendEventType), msg_(msg), wparam_(wparam), lparam_(lparam), reply_(reply) {}
  ~SendEvent() override {
    if (reply_) reply_->set_value(0);
  }
  SendEvent(const SendEvent&) = delete;
  SendEvent& operator=(const SendEvent&) = delete;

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
    if (e->type() != kSendEventType) return QObject::event(e);
    static_cast<SendEvent*>(e)->Deliver(proc_);
    return true;
  }

 private:
  WindowProc proc_;
};

HWND CreateMessageWindow(WindowProc proc) { return new MessageWindow(std::move(proc)); }

void DestroyMessageWindow(HWND window) { delete window; }

LRESULT SendMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam) {
  if (!window) return 0;
  if (QThread::currentThread() == window->thread()) return window->Call(msg, wparam, lparam);
  std::promise<LRESULT> reply;
  std::future<LRESULT> result = reply.get_future();
  QCoreApplication::postEvent(window, new SendEvent(msg, wparam, lparam, &reply));
  return result.get();
}

void PostMessageA(HWND window, unsigned msg, WPARAM wparam, LPARAM lparam) {
  if (window) QCoreApplication::postEvent(window, new SendEvent(msg, wparam, lparam, nullptr));
}

}  // namespace platform
