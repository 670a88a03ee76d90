// The song title inside a stream's ICY metadata text ("StreamTitle='...';StreamUrl='...';").
#pragma once

#include <optional>
#include <string>

// Nothing when meta holds no "StreamTitle=". Otherwise the bytes from the 14th after the start of
// "StreamTitle=" up to 2 before the text's first ";" (so the quotes are dropped and a title holding
// "'" is kept), or "" when that range is empty.
std::optional<std::string> StreamTitleOf(const char* meta);
