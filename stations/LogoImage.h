// What a station's logo may be: the image types we show, recognised by their first bytes (never by
// what the server says they are), and their size read from the image's own header, without
// decoding it. No Qt here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace awc::stations {

// SVG is left out on purpose: it is a document that may carry scripts, not a picture.
enum class ImageType { kPng, kJpeg, kGif, kWebp, kIco };

struct ImageHeader {
  ImageType type;
  std::uint32_t width;
  std::uint32_t height;
};

// Larger logos are refused: a favicon is a few kilobytes, and a bigger file only costs memory.
inline constexpr std::size_t kMaxLogoBytes = std::size_t{1} << 20;
inline constexpr std::uint32_t kMaxLogoSide = 1024;

// The type and size of the image that bytes begin with; std::nullopt when they are none of the
// types above, or the header is cut short, damaged or gives a side of 0. Only the header is read.
std::optional<ImageHeader> ReadImageHeader(std::string_view bytes);

// The header of bytes when they are a logo we keep: an image of a known type, at most
// kMaxLogoBytes long and at most kMaxLogoSide on either side; std::nullopt otherwise.
std::optional<ImageHeader> CheckLogo(std::string_view bytes);

// The file name extension of a type, with its dot (".png"); viewers that go by the name need it.
std::string_view FileExtensionOf(ImageType type);

}  // namespace awc::stations
