#include "stations/LogoImage.h"

#include <algorithm>

namespace awc::stations {
namespace {

// The bytes of an image, read by offset; every read is checked against the length first.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  bool Has(std::size_t offset, std::size_t count) const {
    return offset <= bytes_.size() && count <= bytes_.size() - offset;
  }
  std::uint32_t U8(std::size_t at) const { return static_cast<unsigned char>(bytes_[at]); }
  std::uint32_t Be16(std::size_t at) const { return U8(at) << 8 | U8(at + 1); }
  std::uint32_t Be32(std::size_t at) const { return Be16(at) << 16 | Be16(at + 2); }
  std::uint32_t Le16(std::size_t at) const { return U8(at) | U8(at + 1) << 8; }
  std::uint32_t Le24(std::size_t at) const { return Le16(at) | U8(at + 2) << 16; }
  std::uint32_t Le32(std::size_t at) const { return Le16(at) | Le16(at + 2) << 16; }
  bool StartsWith(std::size_t at, std::string_view text) const {
    return Has(at, text.size()) && bytes_.substr(at, text.size()) == text;
  }
  std::string_view From(std::size_t at, std::size_t count) const { return bytes_.substr(at, count); }

 private:
  std::string_view bytes_;
};

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

std::optional<ImageHeader> Sized(ImageType type, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return std::nullopt;
  return ImageHeader{type, width, height};
}

// The first chunk of a PNG is always IHDR, which starts with the width and the height.
std::optional<ImageHeader> ReadPng(const ByteReader& in) {
  if (!in.Has(0, 24) || !in.StartsWith(12, "IHDR")) return std::nullopt;
  return Sized(ImageType::kPng, in.Be32(16), in.Be32(20));
}

// The logical screen descriptor follows the signature; every frame is drawn inside it.
std::optional<ImageHeader> ReadGif(const ByteReader& in) {
  if (!in.Has(0, 10)) return std::nullopt;
  return Sized(ImageType::kGif, in.Le16(6), in.Le16(8));
}

// Start-of-frame markers: C0 to CF, except DHT (C4), JPG (C8) and DAC (CC).
bool IsStartOfFrame(std::uint32_t marker) {
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Walks the segments after SOI up to the first start of frame, which holds the height and the width.
// The scan data begins at SOS, so a frame header must come before it.
std::optional<ImageHeader> ReadJpeg(const ByteReader& in) {
  std::size_t at = 2;
  while (in.Has(at, 2)) {
    if (in.U8(at) != 0xFF) return std::nullopt;
    const std::uint32_t marker = in.U8(at + 1);
    if (marker == 0xFF) {  // fill byte before a marker
      ++at;
      continue;
    }
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA || !in.Has(at + 2, 2)) return std::nullopt;
    const std::uint32_t length = in.Be16(at + 2);
    if (length < 2) return std::nullopt;
    if (IsStartOfFrame(marker)) {
      if (length < 7 || !in.Has(at + 4, 5)) return std::nullopt;
      return Sized(ImageType::kJpeg, in.Be16(at + 7), in.Be16(at + 5));
    }
    at += 2 + length;
  }
  return std::nullopt;
}

// The first chunk after "WEBP" says which of the three forms the file has; each keeps the canvas
// size in a place of its own.
std::optional<ImageHeader> ReadWebp(const ByteReader& in) {
  if (in.StartsWith(12, "VP8 ")) {  // lossy: a key frame's start code, then 14-bit sides
    if (!in.Has(20, 10) || !in.StartsWith(23, "\x9D\x01\x2A")) return std::nullopt;
    return Sized(ImageType::kWebp, in.Le16(26) & 0x3FFF, in.Le16(28) & 0x3FFF);
  }
  if (in.StartsWith(12, "VP8L")) {  // lossless: a signature byte, then sides minus one in 14 bits each
    if (!in.Has(20, 5) || in.U8(20) != 0x2F) return std::nullopt;
    const std::uint32_t bits = in.Le32(21);
    return Sized(ImageType::kWebp, (bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
  }
  if (in.StartsWith(12, "VP8X")) {  // extended: flags, then canvas sides minus one in 24 bits each
    if (!in.Has(20, 10)) return std::nullopt;
    return Sized(ImageType::kWebp, in.Le24(24) + 1, in.Le24(27) + 1);
  }
  return std::nullopt;
}

// An icon holds several images, listed in its directory; the largest one counts. A side of 0 in
// the directory means 256, and an image stored as PNG may be larger than its entry says, so the
// PNG's own header is read then.
std::optional<ImageHeader> ReadIco(const ByteReader& in) {
  constexpr std::size_t kEntryBytes = 16;
  const std::uint32_t count = in.Le16(4);
  if (count == 0 || !in.Has(6, count * kEntryBytes)) return std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  for (std::uint32_t index = 0; index < count; ++index) {
    const std::size_t entry = 6 + index * kEntryBytes;
    const std::uint32_t image_bytes = in.Le32(entry + 8);
    const std::uint32_t image_offset = in.Le32(entry + 12);
    if (image_bytes == 0 || !in.Has(image_offset, image_bytes)) return std::nullopt;
    std::uint32_t entry_width = in.U8(entry) == 0 ? 256 : in.U8(entry);
    std::uint32_t entry_height = in.U8(entry + 1) == 0 ? 256 : in.U8(entry + 1);
    const ByteReader image(in.From(image_offset, image_bytes));
    if (image.StartsWith(0, kPngSignature)) {
      const std::optional<ImageHeader> png = ReadPng(image);
      if (!png) return std::nullopt;
      entry_width = png->width;
      entry_height = png->height;
    }
    width = std::max(width, entry_width);
    height = std::max(height, entry_height);
  }
  return Sized(ImageType::kIco, width, height);
}

}  // namespace

std::optional<ImageHeader> ReadImageHeader(std::string_view bytes) {
  const ByteReader in(bytes);
  if (in.StartsWith(0, kPngSignature)) return ReadPng(in);
  if (in.StartsWith(0, "GIF87a") || in.StartsWith(0, "GIF89a")) return ReadGif(in);
  if (in.StartsWith(0, "\xFF\xD8")) return ReadJpeg(in);
  if (in.StartsWith(0, "RIFF") && in.StartsWith(8, "WEBP")) return ReadWebp(in);
  // Type 1 is an icon; type 2, a cursor, is not a logo.
  if (in.StartsWith(0, std::string_view("\0\0\1\0", 4)) && in.Has(0, 6)) return ReadIco(in);
  return std::nullopt;
}

std::optional<ImageHeader> CheckLogo(std::string_view bytes) {
  if (bytes.size() > kMaxLogoBytes) return std::nullopt;
  const std::optional<ImageHeader> header = ReadImageHeader(bytes);
  if (!header || header->width > kMaxLogoSide || header->height > kMaxLogoSide) return std::nullopt;
  return header;
}

std::string_view FileExtensionOf(ImageType type) {
  switch (type) {
    case ImageType::kPng:
      return ".png";
    case ImageType::kJpeg:
      return ".jpg";
    case ImageType::kGif:
      return ".gif";
    case ImageType::kWebp:
      return ".webp";
    case ImageType::kIco:
      return ".ico";
  }
  return {};
}

}  // namespace awc::stations
