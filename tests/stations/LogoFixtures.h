// Small images made in code for the logo suites: each carries a real header of its type, with
// the sides given, and just enough else for a reader that looks only at the header.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace logo_fixtures {

inline std::string Be16(std::uint32_t value) {
  return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}
inline std::string Be32(std::uint32_t value) { return Be16(value >> 16) + Be16(value & 0xFFFF); }
inline std::string Le16(std::uint32_t value) {
  return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8 & 0xFF)};
}
inline std::string Le24(std::uint32_t value) {
  return Le16(value & 0xFFFF) + static_cast<char>(value >> 16 & 0xFF);
}
inline std::string Le32(std::uint32_t value) { return Le16(value & 0xFFFF) + Le16(value >> 16); }

inline std::string Png(std::uint32_t width, std::uint32_t height) {
  return std::string("\x89PNG\r\n\x1a\n", 8) + Be32(13) + "IHDR" + Be32(width) + Be32(height) +
         std::string("\x08\x06\0\0\0", 5) + Be32(0) + Be32(0) + "IEND" + Be32(0xAE426082);
}

inline std::string Gif(std::uint32_t width, std::uint32_t height) {
  return "GIF89a" + Le16(width) + Le16(height) + std::string("\0\0\0;", 4);
}

// A baseline JPEG (SOF0), or a progressive one (SOF2) with fill bytes before its frame marker;
// both have an APP0 and a DHT segment first, which the reader must step over.
inline std::string Jpeg(std::uint32_t width, std::uint32_t height, bool progressive = false) {
  const std::string app0 = "\xFF\xE0" + Be16(16) + std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14);
  const std::string dht = "\xFF\xC4" + Be16(5) + std::string("\0\0\0", 3);
  const std::string sof = std::string(progressive ? "\xFF\xFF\xFF\xC2" : "\xFF\xC0") + Be16(11) + "\x08" +
                          Be16(height) + Be16(width) + std::string("\1\1\x11\0", 4);
  return "\xFF\xD8" + app0 + dht + sof + "\xFF\xDA" + Be16(2) + "\xFF\xD9";
}

inline std::string Riff(const std::string& chunk) {
  return "RIFF" + Le32(static_cast<std::uint32_t>(4 + chunk.size())) + "WEBP" + chunk;
}
inline std::string WebpLossy(std::uint32_t width, std::uint32_t height) {
  const std::string data = std::string("\0\0\0\x9D\x01\x2A", 6) + Le16(width) + Le16(height);
  return Riff("VP8 " + Le32(static_cast<std::uint32_t>(data.size())) + data);
}
inline std::string WebpLossless(std::uint32_t width, std::uint32_t height) {
  return Riff("VP8L" + Le32(5) + "\x2F" + Le32((width - 1) | (height - 1) << 14));
}
inline std::string WebpExtended(std::uint32_t width, std::uint32_t height) {
  return Riff("VP8X" + Le32(10) + std::string(4, '\0') + Le24(width - 1) + Le24(height - 1));
}

// An icon of the given images, each given as its directory's side byte (0 for 256) and its data:
// a PNG, or anything else, which stands for a bitmap.
struct IcoImage {
  std::uint8_t side;
  std::string data;
};
inline std::string Ico(const std::vector<IcoImage>& images, std::uint16_t type = 1) {
  std::string directory =
      std::string("\0\0", 2) + Le16(type) + Le16(static_cast<std::uint32_t>(images.size()));
  std::string data;
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IcoImage& image : images) {
    directory += std::string{static_cast<char>(image.side), static_cast<char>(image.side)} +
                 std::string("\0\0\1\0\x20\0", 6) + Le32(static_cast<std::uint32_t>(image.data.size())) +
                 Le32(offset);
    offset += static_cast<std::uint32_t>(image.data.size());
    data += image.data;
  }
  return directory + data;
}

inline const std::string kSvgWithScript =
    "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
    "<script>alert(document.cookie)</script><rect width=\"16\" height=\"16\"/></svg>";
inline const std::string kHtmlPage = "<!DOCTYPE html><html><body>Not found</body></html>";

// The name of a table's case in the test's name: its `name` field.
template <class Case>
std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
  return param.param.name;
}

}  // namespace logo_fixtures
