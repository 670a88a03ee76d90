// The event dispatcher of a thread that never runs its event loop: it delivers nothing and only
// counts the wake-ups Qt sends it each time an event has been queued for that thread, which tells
// a test that a message sent from another thread is waiting there.
#pragma once

#include <QAbstractEventDispatcher>
#include <atomic>

namespace awc_test {

class QueueWatcher : public QAbstractEventDispatcher {
 public:
  int WakeUps() const { return wakeUps_; }

  bool processEvents(QEventLoop::ProcessEventsFlags) override { return false; }
  void registerSocketNotifier(QSocketNotifier*) override {}
  void unregisterSocketNotifier(QSocketNotifier*) override {}
  void registerTimer(int, qint64, Qt::TimerType, QObject*) override {}
  bool unregisterTimer(int) override { return false; }
  bool unregisterTimers(QObject*) override { return false; }
  QList<TimerInfo> registeredTimers(QObject*) const override { return {}; }
  int remainingTime(int) override { return -1; }
  void wakeUp() override { ++wakeUps_; }
  void interrupt() override {}

 private:
  std::atomic<int> wakeUps_{0};
};

}  // namespace awc_test
