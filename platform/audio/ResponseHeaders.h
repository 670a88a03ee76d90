// Reading the header lines of a stream server's response (HTTP or SHOUTcast "ICY").
#pragma once

#include <string>
#include <vector>

namespace audio {

// Whether line starts a response: "HTTP/..." or "ICY ...". After a redirect a new one begins.
bool IsStatusLine(const std::string& line);

// The value of header name (compared ignoring case, name given in lower case) in lines, leading
// blanks removed, or "".
std::string HeaderValue(const std::vector<std::string>& lines, const std::string& name);

// The media type of a Content-Type value, lower case, without its parameters or blanks
// (" Audio/MPEG; charset=x" gives "audio/mpeg").
std::string MediaTypeOf(const std::string& content_type);

}  // namespace audio
