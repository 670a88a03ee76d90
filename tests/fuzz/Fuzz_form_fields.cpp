// A form body of any bytes: every field that comes out is no longer than the body, and decoding
// never grows a text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/FormFields.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string body(reinterpret_cast<const char*>(data), size);
  for (const auto& [name, value] : awc::service::ParseFormFields(body)) {
    if (name.size() + value.size() > body.size()) __builtin_trap();
  }
  return 0;
}
