// The decryption of HLS segments encrypted with METHOD=AES-128: AES-128 in CBC mode with PKCS7
// padding over the whole segment (OpenSSL's libcrypto).
#pragma once

#include <optional>
#include <string>

namespace audio {

// The plain text of cipher under the 16-byte key and iv; none when key or iv is not 16 bytes, or
// the padding is not valid, as after a wrong key: the caller never sees garbage as plain text.
std::optional<std::string> DecryptAes128Cbc(const std::string& cipher, const std::string& key,
                                            const std::string& iv);

}  // namespace audio
