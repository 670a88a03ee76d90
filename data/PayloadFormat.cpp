#include "data/PayloadFormat.h"

// The input is never written to: zlib's next_in is a pointer to const.
#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The zlib inflate state of one Inflate call, released however the call ends.
struct InflateStream {
  z_stream z{};
  InflateStream() {
    if (inflateInit(&z) != Z_OK) throw EDecompressError("Decompression error: zlib could not start");
  }
  ~InflateStream() { inflateEnd(&z); }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
};

}  // namespace

namespace payload_format {

std::string BeginMarker(const std::string& name) { return name + ":Begin"; }

std::string EndMarker(const std::string& name) { return name + ":End"; }

// Input that runs out before the stream's end yields what was decoded so far; bytes after the
// stream's end are ignored. Pieces are inflated into one reused buffer and appended to an output
// reserved at a guess of the inflated size, so the output's pages are written once and rarely moved.
std::string Inflate(std::string_view compressed, std::size_t max_bytes) {
  std::string output;
  if (compressed.empty()) return output;
  constexpr std::size_t kPieceBytes = 256 * 1024;
  InflateStream stream;
  z_stream& z = stream.z;
  z.next_in = reinterpret_cast<const Bytef*>(compressed.data());
  std::size_t input_left = compressed.size();
  const auto piece = std::make_unique_for_overwrite<Bytef[]>(kPieceBytes);
  output.reserve(std::min(4 * compressed.size(), max_bytes));
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    if (z.avail_in == 0) {
      if (input_left == 0) break;
      z.avail_in = static_cast<uInt>(std::min<std::size_t>(input_left, UINT_MAX));
      input_left -= z.avail_in;
    }
    z.next_out = piece.get();
    z.avail_out = static_cast<uInt>(kPieceBytes);
    status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      throw EDecompressError(std::string("Decompression error: ") + (z.msg ? z.msg : "damaged stream"));
    }
    const std::size_t produced = kPieceBytes - z.avail_out;
    if (produced > max_bytes - output.size()) {
      throw EDecompressError("Decompression error: the payload inflates to more than " +
                             std::to_string(max_bytes) + " bytes");
    }
    output.append(reinterpret_cast<const char*>(piece.get()), produced);
    // No progress was possible: more input may follow, else the stream was cut short.
    if (status == Z_BUF_ERROR && (z.avail_in != 0 || input_left == 0)) break;
  }
  return output;
}

// The key is repeated into a block whose length is a multiple of 8 bytes, so that most of the work
// is 64-bit XOR of whole blocks.
void XorInPlace(std::string& data, const std::string& key) {
  if (key.empty()) throw std::invalid_argument("XorWithKey needs a non-empty key");
  const std::size_t repeats = 8 * std::max<std::size_t>(1, 64 / key.size());
  std::string pattern;
  pattern.reserve(repeats * key.size());
  for (std::size_t r = 0; r < repeats; ++r) pattern += key;
  std::vector<std::uint64_t> words(pattern.size() / 8);
  std::memcpy(words.data(), pattern.data(), pattern.size());

  char* out = data.data();
  std::size_t left = data.size();
  while (left >= pattern.size()) {
    for (std::size_t w = 0; w < words.size(); ++w) {
      std::uint64_t chunk;
      std::memcpy(&chunk, out + 8 * w, 8);
      chunk ^= words[w];
      std::memcpy(out + 8 * w, &chunk, 8);
    }
    out += pattern.size();
    left -= pattern.size();
  }
  for (std::size_t i = 0; i < left; ++i) out[i] = static_cast<char>(out[i] ^ pattern[i]);
}

}  // namespace payload_format
