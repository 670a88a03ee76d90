#include "catalog/HttpUrl.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace awc::catalog {
namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// RFC 3986 unreserved, sub-delims, ":" and "@", "/" and "?": the bytes a path, query or fragment
// may hold besides percent escapes.
bool IsUriByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || std::strchr("-._~!$&'()*+,;=:@/?", c) != nullptr;
}

// Every "%" begins a two-digit escape and every other byte is allowed.
bool IsWellFormedTail(const std::string& tail) {
  for (std::size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] == '%') {
      if (i + 2 >= tail.size() || !IsHexDigit(tail[i + 1]) || !IsHexDigit(tail[i + 2])) return false;
      i += 2;
    } else if (!IsUriByte(tail[i])) {
      return false;
    }
  }
  return true;
}

bool IsHostName(const std::string& host) {
  if (host.empty() || host.front() == '.' || host.front() == '-') return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.';
  });
}

bool IsIpv6Literal(const std::string& host) {
  if (host.size() < 4 || host.front() != '[' || host.back() != ']') return false;
  return std::all_of(host.begin() + 1, host.end() - 1,
                     [](char c) { return IsHexDigit(c) || c == ':' || c == '.'; });
}

}  // namespace

std::optional<HttpUrl> ParseHttpUrl(const std::string& text) {
  const auto scheme_end = text.find("://");
  if (scheme_end == std::string::npos) return std::nullopt;
  HttpUrl url;
  url.scheme = LowerAscii(text.substr(0, scheme_end));
  if (url.scheme != "http" && url.scheme != "https") return std::nullopt;

  const auto authority_start = scheme_end + 3;
  const auto authority_end = std::min(text.find_first_of("/?#", authority_start), text.size());
  std::string authority = text.substr(authority_start, authority_end - authority_start);
  const auto port_colon = authority.rfind(':');
  const bool has_port =
      port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos;
  std::string host = has_port ? authority.substr(0, port_colon) : authority;
  if (!IsHostName(host) && !IsIpv6Literal(host)) return std::nullopt;
  url.host = LowerAscii(host);
  url.port = url.scheme == "https" ? 443 : 80;
  if (has_port) {
    const std::string port = authority.substr(port_colon + 1);
    if (port.empty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return std::nullopt;
    }
    url.port = std::stoi(port);
    if (url.port < 1 || url.port > 65535) return std::nullopt;
  }

  const std::string tail = text.substr(authority_end);
  const auto hash = tail.find('#');
  if (!IsWellFormedTail(tail.substr(0, hash)) ||
      (hash != std::string::npos && !IsWellFormedTail(tail.substr(hash + 1)))) {
    return std::nullopt;
  }
  const auto path_end = std::min(tail.find_first_of("?#"), tail.size());
  url.path = path_end == 0 ? "/" : tail.substr(0, path_end);
  return url;
}

}  // namespace awc::catalog
