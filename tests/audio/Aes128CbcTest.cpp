/*
 * Checks audio::DecryptAes128Cbc against one fixed ciphertext: the matching key and IV must give
 * back the exact text, and each input altered in one way must give std::nullopt.
 */
#include <gtest/gtest.h>

#include "platform/audio/Aes128Cbc.h"

namespace {

std::string FromHex(const std::string& hex) {
  std::string bytes;
  // An odd last digit is dropped: "0f0" gives the single byte 0x0f.
  for (std::size_t at = 0; at + 1 < hex.size(); at += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(at, 2), nullptr, 16));
  return bytes;
}

// Made with `openssl enc -aes-128-cbc`: 35 bytes of text, padded to 48.
const std::string kPlain = "Segment bytes, not a multiple of 16";
const std::string kCipher = FromHex(
    "07a45a67a3cd293f5a34e72ccdea0f111c4048e59d99bf8d0d507a3e9e3b8d6f178161e9edf983207231c0cd699859d5");
const std::string kKey = FromHex("000102030405060708090a0b0c0d0e0f");
const std::string kIv = FromHex("0f0e0d0c0b0a09080706050403020100");

TEST(Aes128Cbc, DecryptsWithTheRightKeyAndNothingElse) {
  EXPECT_EQ(audio::DecryptAes128Cbc(kCipher, kKey, kIv), kPlain);
  struct Case {
    const char* name;
    std::string cipher, key, iv;
  };
  // 40 bytes end inside a block, but 32 are two whole blocks, so only the padding tells: the last
  // byte is then the text's "f", 0x66, above the 16 that padding allows.
  const Case refused[] = {
      {"a wrong key: its padding is not valid", kCipher, FromHex("100102030405060708090a0b0c0d0e0f"), kIv},
      {"a cut segment", kCipher.substr(0, 40), kKey, kIv},
      {"a segment cut at a block", kCipher.substr(0, 32), kKey, kIv},
      {"a short key", kCipher, kKey.substr(0, 8), kIv},
      {"a short IV", kCipher, kKey, kIv.substr(0, 15)},
  };
  for (const Case& c : refused)
    EXPECT_EQ(audio::DecryptAes128Cbc(c.cipher, c.key, c.iv), std::nullopt) << c.name;
}

}  // namespace
