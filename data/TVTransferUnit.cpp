#include "data/TVTransferUnit.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <stdexcept>

#include "core/TVCommonUnit.h"
#include "data/TVPackUnit.h"
#include "platform/resources/PlatformResources.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
constexpr int kDefaultTimeoutMs = 5000;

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

TVTransfer::TVTransfer() {
  Http.SetUserAgent(kUserAgent);
  SetTimeout(kDefaultTimeoutMs);
  Http.SetDeadline(kExchangeDeadlineMs);
  Http.SetMaxReplyBytes(kMaxReplyBytes);
}

void TVTransfer::SetTimeout(int ms) { Http.SetReadTimeout(ms); }

void TVTransfer::LoadResource(const std::string& name, std::string& text) {
  Buffer = platform::LoadRCData(name);
  if (&text != &Buffer) text = Buffer;
}

// The whole Buffer is one zlib stream. Input that runs out before the stream's end yields what was
// decoded so far; bytes after the stream's end are ignored. Pieces are inflated into one reused
// buffer and appended to an output reserved at a guess of the inflated size, so the output's
// pages are written once and rarely moved.
void TVTransfer::Inflate() { Inflate(std::numeric_limits<std::size_t>::max()); }

void TVTransfer::Inflate(std::size_t max_bytes) {
  std::string output;
  if (!Buffer.empty()) {
    constexpr std::size_t kPieceBytes = 256 * 1024;
    InflateStream stream;
    z_stream& z = stream.z;
    z.next_in = reinterpret_cast<Bytef*>(Buffer.data());
    std::size_t input_left = Buffer.size();
    const auto piece = std::make_unique_for_overwrite<Bytef[]>(kPieceBytes);
    output.reserve(std::min(4 * Buffer.size(), max_bytes));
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
  }
  Buffer = std::move(output);
}

void TVTransfer::Descramble(const std::string& key, std::string& text) {
  XorInPlace(Buffer, key);
  if (&text != &Buffer) text = Buffer;
}

void TVTransfer::XorWithKey(const std::string& data, const std::string& key, std::string& text) {
  std::string result(data);
  XorInPlace(result, key);
  text = std::move(result);
}

// Byte i is combined with key byte i modulo the key's length. The key is repeated into a block
// whose length is a multiple of 8 bytes, so that most of the work is 64-bit XOR of whole blocks.
void TVTransfer::XorInPlace(std::string& data, const std::string& key) {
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

bool TVTransfer::UnwrapFrame(const std::string& begin_name, const std::string& end_name) {
  const std::string begin = TVPack::BeginMarker(begin_name);
  const std::string end = TVPack::EndMarker(end_name);
  if (TVCommon::StrPos(Buffer, begin) != 1) return false;
  if (TVCommon::SubStr(Buffer, -static_cast<std::int32_t>(end.size()), 0) != end) return false;
  const std::size_t inner = Buffer.size() - std::min(Buffer.size(), begin.size() + end.size());
  Buffer = inner == 0 ? std::string() : Buffer.substr(begin.size(), inner);
  return true;
}
