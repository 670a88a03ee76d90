#include "data/TVPackUnit.h"

#include <zlib.h>

#include <limits>
#include <stdexcept>

#include "data/PayloadFormat.h"
#include "data/TVSerializeUnit.h"

std::string TVPack::Compress(const std::string& data) {
  uLongf size = compressBound(static_cast<uLong>(data.size()));
  std::string out(size, '\0');
  const int result =
      compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
                static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
  if (result != Z_OK) throw std::runtime_error("zlib compression failed (" + std::to_string(result) + ")");
  // compress2 has replaced the capacity in size with the length written; without this cut, zero
  // bytes would trail the stream.
  out.resize(size);
  return out;
}

std::string TVPack::Pack(const std::string& text, const std::string& key) {
  std::string scrambled(text);
  payload_format::XorInPlace(scrambled, key);
  return Compress(scrambled);
}

std::string TVPack::Unpack(const std::string& packed, const std::string& key) {
  std::string text = payload_format::Inflate(packed, std::numeric_limits<std::size_t>::max());
  payload_format::XorInPlace(text, key);
  return text;
}

std::string TVPack::Frame(const std::string& payload, const std::string& name) {
  return payload_format::BeginMarker(name) + payload + payload_format::EndMarker(name);
}

std::string TVPack::PackReply(const TVArr3& table, const std::string& key) {
  return Frame(Pack(TVSerialize().Serialize(table, "a"), key));
}

bool TVPack::LooksPacked(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  const auto cmf = static_cast<unsigned char>(bytes[0]);
  const auto flg = static_cast<unsigned char>(bytes[1]);
  // The bytes 0x78 0xDA pass: low four bits 8, high four bits 7, bit 0x20 clear, and 120 * 256 +
  // 218 = 30938 = 31 * 998.
  const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
  return deflate && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0;
}
