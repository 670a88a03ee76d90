// Any bytes as a server's reply for a station logo: the header reader reads within them, a header
// it gives has both sides, and a logo that passes the check is an image within the bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "stations/LogoImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::optional<awc::stations::ImageHeader> header = awc::stations::ReadImageHeader(bytes);
  if (header && (header->width == 0 || header->height == 0)) __builtin_trap();
  const std::optional<awc::stations::ImageHeader> logo = awc::stations::CheckLogo(bytes);
  if (logo &&
      (!header || logo->width > awc::stations::kMaxLogoSide || logo->height > awc::stations::kMaxLogoSide)) {
    __builtin_trap();
  }
  return 0;
}
