// Parsing of the stream and file addresses of the catalogs: absolute http or https URLs.
#pragma once

#include <optional>
#include <string>

namespace awc::catalog {

struct HttpUrl {
  std::string scheme;  // "http" or "https", lower case
  std::string host;    // lower case; an IPv6 literal keeps its brackets
  int port = 0;        // the explicit port, or the scheme's default
  std::string path;    // from the first "/" up to "?" or "#"; "/" when absent
};

// The parts of a well-formed absolute http or https URL: scheme "://" host [":" port] and an
// optional path, query and fragment of printable ASCII (non-ASCII must be percent-encoded).
// No user information: catalog addresses carry no credentials. std::nullopt otherwise.
std::optional<HttpUrl> ParseHttpUrl(const std::string& text);

}  // namespace awc::catalog
