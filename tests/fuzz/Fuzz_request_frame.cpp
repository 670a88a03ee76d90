// The bytes a client has sent, of any kind, judged as the start of a request: a complete request
// never claims more than was sent, a refusal is a 4xx, and the judgement never changes once the
// head is whole and more bytes arrive.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "service/RequestFrame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using awc::service::RequestFrame;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const awc::service::RequestLimits limits{4096, 20, 8192};
  const RequestFrame frame = awc::service::FrameRequest(bytes, limits);
  switch (frame.state) {
    case RequestFrame::State::Complete: {
      if (frame.length == 0 || frame.length > size) __builtin_trap();
      // A request followed by more bytes is still the same request.
      const RequestFrame prefix = awc::service::FrameRequest(bytes.substr(0, frame.length), limits);
      if (prefix.state != RequestFrame::State::Complete || prefix.length != frame.length) __builtin_trap();
      break;
    }
    case RequestFrame::State::Refused:
      if (frame.status < 400 || frame.status > 499 || frame.reason.empty()) __builtin_trap();
      break;
    case RequestFrame::State::Incomplete:
      if (size > limits.max_head_bytes + limits.max_body_bytes + 1) __builtin_trap();
      break;
  }
  return 0;
}
