// Serialized text of any bytes: the reader must never crash, and the maps it gives must answer
// every lookup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TVErrorsUnit.h"
#include "data/TVSerializeUnit.h"
#include "platform/dialogs/PlatformDialogs.h"

namespace {

// Looks every line's key up, then walks each child once (several lines can name the same child).
void Walk(const TVArr& map) {
  for (int i = 0; i < map.Values().Count(); ++i) {
    const std::string key(map.Values().NameAt(i));
    map.GetValue(key);
    try {
      map.GetChild(key);
    } catch (const EIndexError&) {
      if (!IsNumber(key)) __builtin_trap();  // only a numeric key names a position
    }
    try {
      map.GetChild(i);
    } catch (const EIndexError&) {
      __builtin_trap();  // i is a line position
    }
  }
  for (const auto& child : map.Children()) Walk(*child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    platform::SetMessageSink([](platform::MessageBoxKind, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::unique_ptr<TVArr> map =
      TVSerialize().Unserialize(std::string(reinterpret_cast<const char*>(data), size));
  if (map) Walk(*map);
  return 0;
}
