/*
 * Puts a programme's title and times into one line of status text. NowText and NextText differ
 * only in the label they pass on; the LocalTime function they are given turns each moment into the
 * hour and minute shown.
 */
#include "guide/GuideText.h"

#include <cstdio>

namespace guide {
namespace {

std::string ClockText(std::chrono::sys_seconds moment, const LocalTime& local_time) {
  const std::tm local = local_time(moment);
  char text[8];
  // The remainders hold each number to two digits whatever local_time gives, so the 5 characters
  // and the closing null fit the buffer of 8.
  std::snprintf(text, sizeof text, "%02u:%02u", static_cast<unsigned>(local.tm_hour) % 24,
                static_cast<unsigned>(local.tm_min) % 60);
  return text;
}

std::string ProgrammeText(const char* label, const Programme& programme, const LocalTime& local_time) {
  std::string text =
      std::string(label) + std::string(programme.title) + " " + ClockText(programme.start, local_time);
  if (programme.stop) text += "\u2013" + ClockText(*programme.stop, local_time);
  return text;
}

}  // namespace

std::tm MachineLocalTime(std::chrono::sys_seconds moment) {
  // Straight from seconds: through system_clock's nanoseconds, a moment centuries away would overflow.
  const std::time_t time = moment.time_since_epoch().count();
  std::tm local{};
  // localtime_r fills the caller's own tm, where localtime would share one between threads.
  localtime_r(&time, &local);
  return local;
}

std::string NowText(const Programme& programme, const LocalTime& local_time) {
  return ProgrammeText("Now: ", programme, local_time);
}

std::string NextText(const Programme& programme, const LocalTime& local_time) {
  return ProgrammeText("Next: ", programme, local_time);
}

}  // namespace guide
