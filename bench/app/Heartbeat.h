// The main thread's heartbeat for the window benchmarks: a 1 ms timer on the event loop, whose
// longest gap between two beats is the longest the thread was kept from its events, whatever kept
// it (a handler, filling a list, painting, the machine).
#pragma once

#include <QtGlobal>
#include <functional>
#include <vector>

struct Beats {
  double longest_ms = 0;
  qint64 elapsed_ms = 0;
  bool done = false;
};

inline constexpr qint64 kBeatDeadlineMs = 120000;

// Runs the main thread's event loop with a beat every millisecond; start() runs at the first
// beat, and the loop ends at the first beat at which done() holds, or after deadline_ms.
Beats RunBeating(const std::function<void()>& start, const std::function<bool()>& done,
                 qint64 deadline_ms = kBeatDeadlineMs);

double Median(std::vector<double> values);
