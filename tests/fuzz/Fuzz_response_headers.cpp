// A stream server's response head of any bytes, line by line as libcurl hands it over: a status
// line starts the list anew, and the values the stream is set up from are read from it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/IcyDemuxer.h"
#include "platform/audio/ResponseHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string head(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < head.size()) {
    std::size_t end = head.find('\n', start);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    if (audio::IsStatusLine(line)) lines.clear();
    if (!line.empty()) lines.push_back(std::move(line));
    start = end + 1;
  }
  for (const char* name : {"content-type", "icy-name", "icy-genre", "icy-url"}) {
    const std::string value = audio::HeaderValue(lines, name);
    if (!value.empty() && (value.front() == ' ' || value.front() == '\t')) __builtin_trap();
  }
  const std::size_t metaint = audio::ParseMetaInterval(audio::HeaderValue(lines, "icy-metaint"));
  if (metaint > 0x7fffffff) __builtin_trap();
  return 0;
}
