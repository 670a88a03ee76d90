/*
 * Folds text in one pass, shifting ASCII letters directly and sending longer sequences through
 * decoding, mapping and encoding.
 */
#include "core/TVUpperCaseUnit.h"

#include <cstdint>

#include "core/TVUpperCaseTableUnit.h"
#include "core/TVUtf8Unit.h"

std::string UpperCaseText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const char b = text[pos];
    if (static_cast<std::uint8_t>(b) < 0x80) {
      out += (b >= 'a' && b <= 'z') ? static_cast<char>(b - 'a' + 'A') : b;
      ++pos;
      continue;
    }
    char32_t c = 0;
    const std::size_t length = DecodeUtf8(text, pos, c);
    if (length == 0) {
      out += b;
      ++pos;
      continue;
    }
    AppendUtf8(out, SimpleUpperCase(c));
    // Advances by the bytes read, since the upper-case form may take a different number of bytes.
    pos += length;
  }
  return out;
}
