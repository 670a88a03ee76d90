/*
 * Orders dotted versions without converting them to integers, so no group can overflow. Groups
 * strips leading zeros, after which a longer group is the larger number and groups of equal length
 * compare as text.
 */
#include "service/VersionCompare.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace awc::service {
namespace {

// Groups with their leading zeros removed, so that whole numbers of any length compare as texts.
std::vector<std::string_view> Groups(std::string_view text) {
  // The views point into the caller's text, which must outlive them. "1.02.0" gives "1", "2" and
  // an empty view, the same as a missing group.
  std::vector<std::string_view> groups;
  while (true) {
    auto dot = text.find('.');
    std::string_view group = text.substr(0, dot);
    auto first_non_zero = group.find_first_not_of('0');
    groups.push_back(first_non_zero == std::string_view::npos ? std::string_view()
                                                              : group.substr(first_non_zero));
    if (dot == std::string_view::npos) return groups;
    text.remove_prefix(dot + 1);
  }
}

int CompareGroups(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return a.compare(b);
}

}  // namespace

bool IsDottedVersion(const std::string& text) {
  bool group_has_digit = false;
  for (char c : text) {
    if (c == '.') {
      // Rejects ".1" and "1..2" here; "1." and the empty text fail at the final return.
      if (!group_has_digit) return false;
      group_has_digit = false;
    } else if (c >= '0' && c <= '9') {
      group_has_digit = true;
    } else {
      return false;
    }
  }
  return group_has_digit;
}

bool IsOlderVersion(const std::string& version, const std::string& minimum) {
  if (!IsDottedVersion(version)) return true;
  auto have = Groups(version);
  auto need = Groups(minimum);
  std::size_t count = std::max(have.size(), need.size());
  // For 1.102 against 1.99 the first groups tie, then three digits beat two, so 1.102 is not
  // older.
  for (std::size_t i = 0; i < count; ++i) {
    int order = CompareGroups(i < have.size() ? have[i] : std::string_view(),
                              i < need.size() ? need[i] : std::string_view());
    if (order != 0) return order < 0;
  }
  return false;
}

}  // namespace awc::service
