// The status texts of the programme on a channel now and next: "Now: Title 19:00–20:00",
// "Next: Title 20:00–21:00", in the machine's local time.
#pragma once

#include <chrono>
#include <ctime>
#include <functional>
#include <string>

#include "guide/Guide.h"

namespace guide {

// The local time of a moment, as std::localtime gives it; only the hour and minute are read.
using LocalTime = std::function<std::tm(std::chrono::sys_seconds moment)>;
// The machine's local time zone (TZ, else /etc/localtime).
std::tm MachineLocalTime(std::chrono::sys_seconds moment);

// "Now: Title 19:00–20:00" (an en dash between the times); "Now: Title 19:00" when the guide does
// not say when it stops. Titles are UTF-8, as is the text.
std::string NowText(const Programme& programme, const LocalTime& local_time = MachineLocalTime);
// The same, beginning "Next: ".
std::string NextText(const Programme& programme, const LocalTime& local_time = MachineLocalTime);

}  // namespace guide
