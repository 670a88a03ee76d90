/*
 * Splits the body at each "&" and each part at its first "=", and only then decodes name and
 * value, so that an encoded %26 or %3D ends up as data and not as a separator.
 */
#include "service/FormFields.h"

#include <string_view>

namespace awc::service {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string Decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      // %4A gives 4 * 16 + 10 = 74, the byte "J".
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

std::map<std::string, std::string> ParseFormFields(const std::string& body) {
  std::map<std::string, std::string> fields;
  std::string_view rest = body;
  while (!rest.empty()) {
    std::string_view part = rest.substr(0, rest.find('&'));
    // Drops the separator too when there is one: of "a=1&b=2" first 4 characters go, then the last
    // 3, which leaves rest empty and ends the loop.
    rest.remove_prefix(part.size() < rest.size() ? part.size() + 1 : part.size());
    if (part.empty()) continue;
    auto equals = part.find('=');
    std::string_view value = equals == std::string_view::npos ? std::string_view() : part.substr(equals + 1);
    fields.emplace(Decode(part.substr(0, equals)), Decode(value));
  }
  return fields;
}

}  // namespace awc::service
