#include "core/TVCommonUnit.h"

#include <algorithm>
#include <limits>

#include "core/TVErrorsUnit.h"

bool TVCommon::IsDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::int32_t TVCommon::ToInt(const std::string& text) {
  if (!IsDigits(text)) return 0;
  std::int64_t value = 0;
  for (char c : text) {
    value = value * 10 + (c - '0');
    if (value > std::numeric_limits<std::int32_t>::max()) throw EConvertError(text);
  }
  return static_cast<std::int32_t>(value);
}

// The negative-start rule: a negative start with no count takes the last -start bytes; after that
// the copy works like a 1-based copy whose position is raised to 1 without shortening the count.
// The arithmetic runs in 64 bits so that extreme starts and counts cannot overflow.
std::string TVCommon::SubStr(const std::string& text, std::int32_t start, std::int32_t count) {
  const std::int64_t length = static_cast<std::int64_t>(text.size());
  std::int64_t from = start;
  std::int64_t take = count;
  if (from < 0 && take == 0) {
    take = -from;
    from += length;
  }
  if (from > 0 && take == 0) take = length;
  if (take < 0) return {};
  from = std::max<std::int64_t>(from, 0);
  if (from >= length) return {};
  take = std::min(take, length - from);
  return text.substr(static_cast<std::size_t>(from), static_cast<std::size_t>(take));
}

std::int32_t TVCommon::StrPos(const std::string& text, const std::string& needle) {
  if (needle.empty() || text.empty()) return 0;
  const std::size_t found = text.find(needle);
  if (found == std::string::npos) return 0;
  return static_cast<std::int32_t>(found + 1);
}

std::string TVCommon::Left(const std::string& text, std::uint16_t count) { return text.substr(0, count); }
