// Waiting in tests: every wait is for a condition, bounded by a deadline that a passing run never
// reaches, so a slow machine only makes a test slower and a broken one fails instead of hanging.
#pragma once

#include <chrono>
#include <thread>

namespace awc_test {

// Long enough for a loaded two-core machine; a passing run is far below it.
inline constexpr std::chrono::milliseconds kGenerousWait{10000};

// Calls step() between checks of done() until done() holds or `within` has passed; returns
// whether done() held. step() is what lets the condition come true: running an event loop, or
// just yielding the processor.
template <typename Done, typename Step>
bool WaitUntil(Done&& done, std::chrono::milliseconds within, Step&& step) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return done();
    step();
  }
  return true;
}

// The same for a condition that another thread makes true.
template <typename Done>
bool WaitUntil(Done&& done, std::chrono::milliseconds within = kGenerousWait) {
  return WaitUntil(done, within, [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
}

}  // namespace awc_test
