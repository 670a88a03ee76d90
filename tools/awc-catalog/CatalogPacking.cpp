/*
 * Converts catalog text to its packed form and back. Packing scrambles first and compresses
 * second, so unpacking has to inflate before it descrambles, and with the same key.
 */
#include "tools/awc-catalog/CatalogPacking.h"

#include <zlib.h>

#include <stdexcept>

#include "data/TVTransferUnit.h"

namespace awc::catalog {

std::string Pack(const std::string& text, const std::string& key) {
  std::string scrambled;
  TVTransfer::XorWithKey(text, key, scrambled);
  // The best compression level is fixed so that the same text always packs to the same bytes.
  uLongf size = compressBound(static_cast<uLong>(scrambled.size()));
  // compressBound gives the worst-case size, so input that does not shrink still fits; compress2
  // then sets size to the real length, and the spare bytes are cut off below.
  std::string packed(size, '\0');
  const int result = compress2(reinterpret_cast<Bytef*>(packed.data()), &size,
                               reinterpret_cast<const Bytef*>(scrambled.data()),
                               static_cast<uLong>(scrambled.size()), Z_BEST_COMPRESSION);
  if (result != Z_OK) throw std::runtime_error("zlib compression failed (" + std::to_string(result) + ")");
  packed.resize(size);
  return packed;
}

std::string Unpack(const std::string& packed, const std::string& key) {
  TVTransfer transfer;
  transfer.Buffer = packed;
  transfer.Inflate();
  std::string text;
  transfer.Descramble(key, text);
  return text;
}

bool LooksPacked(const std::string& bytes) {
  if (bytes.size() < 2) return false;
  const auto cmf = static_cast<unsigned char>(bytes[0]);
  const auto flg = static_cast<unsigned char>(bytes[1]);
  const bool deflate = (cmf & 0x0F) == 8 && (cmf >> 4) <= 7;
  // The bytes 0x78 0xDA pass: the low nibble is 8, bit 0x20 is clear, and 120 * 256 + 218 = 30938
  // = 31 * 998.
  return deflate && (flg & 0x20) == 0 && (cmf * 256 + flg) % 31 == 0;
}

}  // namespace awc::catalog
