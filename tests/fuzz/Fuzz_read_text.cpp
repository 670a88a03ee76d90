// Block text of any bytes: the reader must build a sound tree, and every lookup on it must work.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/TVDataUnit.h"

namespace {

void Walk(const TVArr3& table, int depth) {
  // Every listed name is found, and the last entry is the one its name finds.
  for (int i = 0; i < table.ValueCount(); ++i) table.GetValue(table.ValueNameAt(i));
  const int lastValue = table.ValueCount() - 1;
  if (lastValue >= 0 && table.GetValue(table.ValueNameAt(lastValue)) != table.ValueAt(lastValue))
    __builtin_trap();
  for (int i = 0; i < table.GroupCount(); ++i) {
    if (!table.GetGroup(table.GroupNameAt(i))) __builtin_trap();
    Walk(*table.GroupAt(i), depth + 1);
  }
  const int lastGroup = table.GroupCount() - 1;
  if (lastGroup >= 0 && table.GetGroup(table.GroupNameAt(lastGroup)) != table.GroupAt(lastGroup))
    __builtin_trap();
  if (depth > 10) __builtin_trap();  // the reader nests at most 10 groups below the root
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const TVArr3Ptr root = TVDataMng().ReadText(std::string(reinterpret_cast<const char*>(data), size));
  if (!root) __builtin_trap();
  Walk(*root, 0);
  return 0;
}
