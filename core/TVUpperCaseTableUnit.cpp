#include "core/TVUpperCaseTableUnit.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace {

struct UpperCasePair {
  char32_t from;
  char32_t to;
};

// Written by cmake/UpperCaseTable.cmake in ascending order of code points.
constexpr UpperCasePair kUpperCasePairs[] = {
#include "TVUpperCaseData.inc"
};

static_assert(std::ranges::adjacent_find(kUpperCasePairs, std::ranges::greater_equal{},
                                         &UpperCasePair::from) == std::end(kUpperCasePairs),
              "the upper-case pairs must ascend strictly for the binary search");

}  // namespace

char32_t SimpleUpperCase(char32_t c) {
  const auto* pair = std::ranges::lower_bound(kUpperCasePairs, c, {}, &UpperCasePair::from);
  return pair != std::end(kUpperCasePairs) && pair->from == c ? pair->to : c;
}
