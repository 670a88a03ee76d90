/*
 * Measures the widest gap between ticks of a 1 ms timer on a local event loop, and gives medians
 * for summing up rounds.
 */
#include "bench/app/Heartbeat.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>

Beats RunBeating(const std::function<void()>& start, const std::function<bool()>& done, qint64 deadline_ms) {
  QEventLoop loop;
  QTimer beat;
  beat.setTimerType(Qt::PreciseTimer);
  beat.setInterval(1);
  QElapsedTimer clock;
  qint64 last_ns = -1;
  Beats beats;
  QObject::connect(&beat, &QTimer::timeout, [&] {
    if (last_ns < 0) {
      // Started before start(), so the time start() itself takes counts in the first gap.
      clock.start();
      last_ns = 0;
      start();
      return;
    }
    const qint64 now_ns = clock.nsecsElapsed();
    beats.longest_ms = std::max(beats.longest_ms, static_cast<double>(now_ns - last_ns) / 1e6);
    last_ns = now_ns;
    // Still false if the deadline ends the loop.
    beats.done = done();
    if (beats.done || clock.elapsed() > deadline_ms) loop.quit();
  });
  beat.start();
  loop.exec();
  beats.elapsed_ms = clock.elapsed();
  return beats;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  // An even count averages the middle two: 1, 2, 3, 10 gives 2.5.
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}
