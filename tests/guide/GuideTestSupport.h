// What the guide suites share: the moment they read guides at, guides read from bytes, and a
// guide written out as text to compare with a table's.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "guide/Guide.h"
#include "guide/XmltvReader.h"

namespace guide_test {

// 2024-03-09 11:00 UTC (12:00 in the fixtures' +0100).
inline constexpr std::chrono::sys_seconds kNow =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours{11};

// A moment of March 2024 in UTC: At(9, 11, 30) is 2024-03-09 11:30.
std::chrono::sys_seconds At(int day, int hour, int minute = 0, int second = 0);

// bytes read as of kNow, fed in pieces of piece bytes (all at once for 0).
guide::GuideLoad Read(std::string_view bytes, std::size_t piece = 0);

// bytes as one gzip member, compressed at level (0 stores them as they are).
std::string Gzip(std::string_view bytes, int level = 9);

// Each channel on a line: "id [name|name]: DD hh:mm-DD hh:mm Title; ..." in UTC, "open" for a
// missing stop.
std::string Describe(const guide::Guide& guide);

}  // namespace guide_test
