/*
 * Keeps an end time and works out the rest from the clock on each call, so no tick has to count
 * down.
 */
#include "app/SleepTimer.h"

#include <algorithm>
#include <utility>

TSleepTimer::TSleepTimer(Clock clock) : clock_(std::move(clock)) {}

void TSleepTimer::Choose(int minutes) {
  minutes_ = minutes;
  end_ = clock_() + std::chrono::minutes(minutes);
}

std::chrono::milliseconds TSleepTimer::Remaining() const {
  if (minutes_ == 0) return std::chrono::milliseconds(0);
  // Cut to whole milliseconds, so Due turns true with less than one left.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - clock_());
  return std::max(left, std::chrono::milliseconds(0));
}

bool TSleepTimer::Due() const { return minutes_ != 0 && Remaining().count() == 0; }

// With position 80 and 2500 ms left, the level is 80 * 2500 / 10000 = 20.
int TSleepTimer::FadeLevel(int position) const {
  if (minutes_ == 0) return position;
  const auto left = Remaining();
  if (left >= kFadeLength) return position;
  // Rounded down, so that the level never rises from one tick to the next.
  return static_cast<int>(static_cast<long long>(position) * left.count() / kFadeLength.count());
}
