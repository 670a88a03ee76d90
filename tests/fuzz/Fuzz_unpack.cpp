// A service reply of any bytes through the unpacking steps of the start-up check: frame check,
// inflate (within the reply limit), descramble.
#include <cstddef>
#include <cstdint>
#include <string>

#include "awc_build_config.h"
#include "data/TVPackUnit.h"
#include "data/TVTransferUnit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TVTransfer transfer;
  transfer.Buffer.assign(reinterpret_cast<const char*>(data), size);
  const std::size_t before = transfer.Buffer.size();
  if (transfer.UnwrapFrame(kFrameName, kFrameName) && transfer.Buffer.size() >= before) {
    __builtin_trap();  // unwrapping removes both markers
  }
  try {
    transfer.Inflate(kMaxInflatedReplyBytes);
  } catch (const EDecompressError&) {
    return 0;
  }
  const std::size_t inflated = transfer.Buffer.size();
  std::string text;
  transfer.Descramble(awc::build::kKeyPhrase, text);
  if (text.size() != inflated || text != transfer.Buffer) __builtin_trap();
  return 0;
}
