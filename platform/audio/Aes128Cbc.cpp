/*
 * Decrypts a whole buffer in one call through OpenSSL's EVP interface; a size that does not fit or
 * a failing step gives no value instead of partial text.
 */
#include "platform/audio/Aes128Cbc.h"

#include <openssl/evp.h>

#include <memory>

namespace audio {

std::optional<std::string> DecryptAes128Cbc(const std::string& cipher, const std::string& key,
                                            const std::string& iv) {
  constexpr std::size_t kBlock = 16;
  if (key.size() != kBlock || iv.size() != kBlock || cipher.size() % kBlock != 0) return std::nullopt;
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          &EVP_CIPHER_CTX_free);
  auto bytes = [](const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); };
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr, bytes(key), bytes(iv)) != 1)
    return std::nullopt;
  // One block more than the cipher, the room OpenSSL asks for when decrypting with padding.
  std::string plain(cipher.size() + kBlock, '\0');
  auto* out = reinterpret_cast<unsigned char*>(plain.data());
  int written = 0;
  int last = 0;
  if (EVP_DecryptUpdate(context.get(), out, &written, bytes(cipher), static_cast<int>(cipher.size())) != 1 ||
      EVP_DecryptFinal_ex(context.get(), out + written, &last) != 1)
    return std::nullopt;
  // Cuts the padding: 32 cipher bytes holding 20 of text give written 16 and last 4, so 48 shrinks
  // to 20.
  plain.resize(static_cast<std::size_t>(written + last));
  return plain;
}

}  // namespace audio
