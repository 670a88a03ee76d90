// The steps of the payload format that TVTransfer undoes and TVPack writes: a frame between a
// begin and an end marker, one zlib stream, text scrambled with a key. Both units build on this
// one, so that neither includes the other.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

// A payload that is no valid zlib stream.
class EDecompressError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

namespace payload_format {

std::string BeginMarker(const std::string& name);  // name ":Begin"
std::string EndMarker(const std::string& name);    // name ":End"

// What compressed, one zlib stream, inflates to; throws EDecompressError when it is damaged or
// its output would pass max_bytes.
std::string Inflate(std::string_view compressed, std::size_t max_bytes);

// Byte i is combined with key byte i modulo the key's length, so the same call undoes it; throws
// std::invalid_argument for an empty key.
void XorInPlace(std::string& data, const std::string& key);

}  // namespace payload_format
