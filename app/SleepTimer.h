// The sleep timer: after the chosen minutes everything stops, the sound having faded out over the
// last kFadeLength. It only keeps time; the main window asks it on each of its ticks what the
// engines' volume is and whether the end has come.
#pragma once

#include <array>
#include <chrono>
#include <functional>

class TSleepTimer {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The choices of the tray menu, in minutes.
  static constexpr std::array<int, 4> kChoices{15, 30, 60, 90};
  static constexpr std::chrono::milliseconds kFadeLength{10000};

  // clock: the steady clock; the window suites give one that they move themselves.
  explicit TSleepTimer(Clock clock = std::chrono::steady_clock::now);

  // Starts minutes from now, in place of any earlier choice; 0 turns the timer off.
  void Choose(int minutes);
  // The choice running, 0 when off.
  int Chosen() const { return minutes_; }
  // The time until everything stops; zero when off or over.
  std::chrono::milliseconds Remaining() const;
  // The end has come: the timer is on and no time remains.
  bool Due() const;
  // The engines' volume now for the slider's position: the position itself until the fade, then
  // falling in a straight line to 0 at the end. Off, it is the position.
  int FadeLevel(int position) const;

 private:
  Clock clock_;
  int minutes_ = 0;
  std::chrono::steady_clock::time_point end_;
};
