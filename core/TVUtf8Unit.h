// UTF-8 text helpers. Catalog texts and stream titles travel as bytes; DisplayTextUtf8 is the one
// rule that turns them into text for the screen and for pages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Decodes one UTF-8 sequence at text[pos]; returns its length, or 0 when the bytes there are not
// a valid sequence (stray continuation byte, truncation, overlong form, surrogate, beyond U+10FFFF).
std::size_t DecodeUtf8(std::string_view text, std::size_t pos, char32_t& out);

// Appends code point c (at most U+10FFFF) to out as UTF-8.
void AppendUtf8(std::string& out, char32_t c);

// Valid UTF-8 is returned as it is; any other bytes are read as Windows-1252 and returned in
// UTF-8, so that a title sent in the old single-byte code page shows its accents instead of
// replacement marks. The five bytes the code page leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D)
// keep their C1 control code points, as Windows itself maps them.
std::string DisplayTextUtf8(std::string_view bytes);

// Valid UTF-8 is returned as it is; each byte that does not start a valid sequence becomes U+FFFD.
// For text that claims to be UTF-8 (a JSON reply), where a guess at another code page would be wrong.
std::string ReplaceInvalidUtf8(std::string_view bytes);
