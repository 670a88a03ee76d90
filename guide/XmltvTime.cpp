#include "guide/XmltvTime.h"

#include "guide/XmlSpace.h"

namespace guide {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The number the next count digits of text make, taken off its front; -1 when they are not all
// digits.
int TakeNumber(std::string_view& text, std::size_t count) {
  if (text.size() < count) return -1;
  int value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (!IsDigit(text[i])) return -1;
    value = value * 10 + (text[i] - '0');
  }
  text.remove_prefix(count);
  return value;
}

// The offset from UTC that zone names, in minutes east.
std::optional<int> ZoneOffsetMinutes(std::string_view zone) {
  if (zone.empty() || zone == "Z" || zone == "UTC" || zone == "GMT") return 0;
  if (zone.front() != '+' && zone.front() != '-') return std::nullopt;
  const int sign = zone.front() == '-' ? -1 : 1;
  zone.remove_prefix(1);
  const int hours = TakeNumber(zone, 2);
  if (!zone.empty() && zone.front() == ':') zone.remove_prefix(1);
  const int minutes = zone.empty() ? 0 : TakeNumber(zone, 2);
  if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || !zone.empty()) return std::nullopt;
  return sign * (hours * 60 + minutes);
}

}  // namespace

std::optional<std::chrono::sys_seconds> ParseXmltvTime(std::string_view text) {
  using namespace std::chrono;
  text = TrimXmlSpace(text);
  std::size_t digits = 0;
  while (digits < text.size() && IsDigit(text[digits])) ++digits;
  if (digits != 8 && digits != 10 && digits != 12 && digits != 14) return std::nullopt;
  const int y = TakeNumber(text, 4);
  const int mo = TakeNumber(text, 2);
  const int d = TakeNumber(text, 2);
  const int h = digits >= 10 ? TakeNumber(text, 2) : 0;
  const int mi = digits >= 12 ? TakeNumber(text, 2) : 0;
  const int s = digits >= 14 ? TakeNumber(text, 2) : 0;
  const year_month_day date{year{y}, month{static_cast<unsigned>(mo)}, day{static_cast<unsigned>(d)}};
  // Second 60 is a leap second, which the clock here counts as the first of the next minute.
  if (!date.ok() || h > 23 || mi > 59 || s > 60) return std::nullopt;
  const std::optional<int> offset = ZoneOffsetMinutes(TrimXmlSpace(text));
  if (!offset) return std::nullopt;
  return sys_days{date} + hours{h} + minutes{mi} + seconds{s} - minutes{*offset};
}

}  // namespace guide
