// Stateless text functions shared by the format readers and the service code. All work on byte
// strings and count in bytes.
#pragma once

#include <cstdint>
#include <string>

struct TVCommon {
  // Non-empty and every byte is one of "0" to "9".
  static bool IsDigits(const std::string& text);
  // The value of an all-digit text, else 0. Throws EConvertError above 2147483647.
  static std::int32_t ToInt(const std::string& text);
  // Substring with a 0-based start and the negative-start rule (see the .cpp).
  static std::string SubStr(const std::string& text, std::int32_t start, std::int32_t count);
  // 1-based position of the first occurrence of needle; 0 when absent or either text is empty.
  static std::int32_t StrPos(const std::string& text, const std::string& needle);
  // The first count bytes (count is 16 bits wide, so larger values arrive reduced modulo 65536).
  static std::string Left(const std::string& text, std::uint16_t count);
};
