// TVTransfer's form POST, apart from the unit's other steps so that a build without the HTTP client
// (AWC_ZLIB_ONLY, the Windows cross build) leaves it out.
#include <optional>
#include <string_view>
#include <utility>

#include "data/ServiceSocket.h"
#include "data/TVTransferUnit.h"

namespace {

constexpr char kFormContentType[] = "application/x-www-form-urlencoded";

bool IsUnreserved(unsigned char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

std::string PercentEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(value.size() * 3);
  for (const char ch : value) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 0x0F];
    }
  }
  return out;
}

// Field lines are name "=" value; the value part is encoded, the name and the "=" are sent as given.
std::string FormBody(const std::vector<std::string>& fields) {
  std::string body;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::string& field = fields[i];
    if (i > 0) body += '&';
    const std::size_t separator = field.find('=');
    if (separator == std::string::npos || separator + 1 == field.size()) {
      body += field;
    } else {
      body.append(field, 0, separator + 1)
          .append(PercentEncode(std::string_view(field).substr(separator + 1)));
    }
  }
  return body;
}

}  // namespace

void TVTransfer::Post(const std::string& url, const std::vector<std::string>& fields, std::string& text) {
  Http.SetUnixSocket(ServiceSocketFor(url));
  std::optional<std::string> reply = Http.Post(url, FormBody(fields), kFormContentType);
  if (!reply) return;
  Buffer = std::move(*reply);
  text = Buffer;
}
