/*
 * Turns a byte stream into whole Ogg pages and builds or alters pages for writing. The reader
 * gathers bytes until a candidate page is complete, checks it and hands a copy to its callback. On
 * the writing side, header packets are laid out as pages whose sequence number and CRC are still
 * zero, and a page may lose its leading piece of an older packet. Setting the sequence number
 * comes last, since it also computes the CRC over everything else in the page.
 */
#include "recording/OggPages.h"

#include <array>

namespace recording {

namespace {

// The fixed part of a page, up to and including the segment count at byte 26; the lacing values
// follow it, then the body.
constexpr std::size_t kPageHeaderBytes = 27;
constexpr std::string_view kCapture = "OggS";
constexpr std::size_t kCrcOffset = 22;
constexpr std::size_t kSequenceOffset = 18;

// CRC-32 with polynomial 0x04C11DB7, no reflection, no final xor, as Ogg defines it.
constexpr std::array<std::uint32_t, 256> MakeCrcTable() {
  // Each entry is what one leading byte leaves after eight shifts. For i = 1 the bit reaches the
  // top after seven shifts and the eighth folds in the polynomial, so table[1] is 0x04C11DB7.
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t i = 0; i < 256; ++i) {
    std::uint32_t r = i << 24;
    for (int bit = 0; bit < 8; ++bit) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    table[i] = r;
  }
  return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

// Counts the page's own four CRC bytes as zero, so the same function checks a page that came in
// and fills in one about to be written, whatever the field holds.
std::uint32_t PageCrc(std::string_view page) {
  std::uint32_t crc = 0;
  for (std::size_t i = 0; i < page.size(); ++i) {
    const auto byte = (i >= kCrcOffset && i < kCrcOffset + 4) ? 0u : static_cast<std::uint8_t>(page[i]);
    crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
  }
  return crc;
}

std::uint32_t Le32(std::string_view bytes, std::size_t pos) {
  std::uint32_t value = 0;
  // The cast to an unsigned byte comes first because a plain char may be negative, and its sign
  // would then spill into the higher bytes.
  for (int i = 0; i < 4; ++i) value |= std::uint32_t(static_cast<std::uint8_t>(bytes[pos + i])) << (8 * i);
  return value;
}

void PutLe32(std::string& bytes, std::size_t pos, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[pos + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void SetCrc(OggPage& page) { PutLe32(page.bytes, kCrcOffset, PageCrc(page.bytes)); }

// The sequence number and CRC are left at zero, so a page from here is not valid until SetCrc or
// SetSequence has run. lacing may hold at most 255 values, as its count goes into one byte, and
// body must be as long as their sum.
OggPage MakePage(std::uint8_t flags, std::uint32_t serial, std::string_view lacing, std::string_view body) {
  OggPage page;
  page.bytes.assign(kCapture);
  page.bytes += '\0';  // version
  page.bytes += static_cast<char>(flags);
  page.bytes.append(8, '\0');   // granule position 0
  page.bytes.append(13, '\0');  // serial, sequence, CRC, segment count
  PutLe32(page.bytes, 14, serial);
  page.bytes[26] = static_cast<char>(lacing.size());
  page.bytes += lacing;
  page.bytes += body;
  return page;
}

}  // namespace

std::uint32_t OggPage::Serial() const { return Le32(bytes, 14); }
// A view into bytes, as Body's is: it must not be used after bytes has been changed or replaced.
std::string_view OggPage::Lacing() const {
  return std::string_view(bytes).substr(kPageHeaderBytes, static_cast<std::uint8_t>(bytes[26]));
}
std::string_view OggPage::Body() const {
  return std::string_view(bytes).substr(kPageHeaderBytes + Lacing().size());
}

void OggPageReader::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  std::size_t pos = 0;
  while (true) {
    pos = buffer_.find(kCapture, pos);
    if (pos == std::string::npos) {
      // Keep what could be the start of a capture pattern.
      pos = buffer_.size() > 3 ? buffer_.size() - 3 : 0;
      break;
    }
    // Leaving the loop here keeps pos on the capture pattern, so the erase below drops only what
    // lies before it and the next Feed tries the same page again.
    if (buffer_.size() - pos < kPageHeaderBytes) break;
    const std::size_t segments = static_cast<std::uint8_t>(buffer_[pos + 26]);
    if (buffer_.size() - pos < kPageHeaderBytes + segments) break;
    std::size_t body = 0;
    for (std::size_t i = 0; i < segments; ++i)
      body += static_cast<std::uint8_t>(buffer_[pos + kPageHeaderBytes + i]);
    // At most 27 + 255 + 255 * 255 = 65307 bytes, which limits how long a false capture pattern
    // can hold back what follows it.
    const std::size_t length = kPageHeaderBytes + segments + body;
    if (buffer_.size() - pos < length) break;
    const std::string_view candidate = std::string_view(buffer_).substr(pos, length);
    // On a mismatch the search moves on by one byte, not by length: the length came from bytes
    // that may be no header, and a real page may start inside that span.
    if (buffer_[pos + 4] != 0 || PageCrc(candidate) != Le32(candidate, kCrcOffset)) {
      ++pos;  // "OggS" inside a packet, or a damaged page
      continue;
    }
    // The callback gets a copy it may change or shorten; pos still moves by the length found in
    // buffer_.
    OggPage page{std::string(candidate)};
    on_page_(page);
    pos += length;
  }
  buffer_.erase(0, pos);
}

void SetSequence(OggPage& page, std::uint32_t sequence) {
  PutLe32(page.bytes, kSequenceOffset, sequence);
  // The CRC covers the sequence number, so it has to be computed after that is set.
  SetCrc(page);
}

// Walks the lacing to the first value below 255, where the continued packet ends, and rebuilds the
// page from what follows. With lacing 255, 40, 100 it skips two pieces and 295 bytes, leaving one
// packet of 100 bytes.
bool DropContinuation(OggPage& page) {
  if (!page.Continued()) return true;
  const std::string_view lacing = page.Lacing();
  std::size_t pieces = 0;
  std::size_t bytes = 0;
  while (pieces < lacing.size()) {
    const auto value = static_cast<std::uint8_t>(lacing[pieces++]);
    bytes += value;
    if (value < 255) break;
  }
  // Also reached when every value is 255, so the old packet goes on in the next page too. The page
  // is left as it was.
  if (pieces == lacing.size()) return false;
  OggPage rest =
      MakePage(page.Flags() & ~0x01, page.Serial(), lacing.substr(pieces), page.Body().substr(bytes));
  rest.bytes.replace(6, 8, page.bytes, 6, 8);  // the granule position stays the page's
  rest.bytes.replace(kSequenceOffset, 4, page.bytes, kSequenceOffset, 4);
  SetCrc(rest);
  // Replaced only now, because lacing is a view into the old page's bytes and the granule position
  // and sequence number were copied from them.
  page = std::move(rest);
  return true;
}

// A packet of 600 bytes gets the lacing 255, 255, 90. One of 65025 bytes fills all 255 pieces
// without ending, so a second page follows with a single piece of 0.
std::vector<OggPage> HeaderPages(std::uint32_t serial, const std::vector<std::string>& packets) {
  std::vector<OggPage> pages;
  for (std::size_t p = 0; p < packets.size(); ++p) {
    std::string_view rest = packets[p];
    bool continued = false;
    // A page holds at most 255 pieces of 255 bytes; a packet whose length is a multiple of 255
    // ends with a piece of 0.
    do {
      std::string lacing;
      std::size_t taken = 0;
      bool finished = false;
      while (lacing.size() < 255) {
        const std::size_t piece = std::min<std::size_t>(255, rest.size() - taken);
        lacing += static_cast<char>(piece);
        taken += piece;
        if (piece < 255) {
          finished = true;
          break;
        }
      }
      std::uint8_t flags = continued ? 0x01 : 0x00;
      // pages is empty only for the very first page, so later packets and continued pages do not
      // get the beginning flag.
      if (pages.empty()) flags |= 0x02;
      OggPage page = MakePage(flags, serial, lacing, rest.substr(0, taken));
      if (!finished) {
        // granule -1: no packet ends on this page.
        page.bytes.replace(6, 8, std::string(8, '\xFF'));
      }
      pages.push_back(std::move(page));
      rest.remove_prefix(taken);
      continued = !finished;
      if (finished) break;
    } while (true);
  }
  return pages;
}

}  // namespace recording
