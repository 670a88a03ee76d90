// The times of XMLTV guides: "YYYYMMDDhhmmss +hhmm", the local time where the guide was made and
// that place's offset from UTC.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>

namespace guide {

// The moment text names. The digits may stop after the day, the hour or the minute (the rest is
// then 0). The offset may be "+hhmm", "-hhmm", "+hh:mm", "+hh", "Z", "UTC" or "GMT", with or
// without a space before it; a time without one is in UTC, as the XMLTV format says.
// std::nullopt for anything else, and for a date or time that does not exist (30 February, 25:00).
std::optional<std::chrono::sys_seconds> ParseXmltvTime(std::string_view text);

}  // namespace guide
