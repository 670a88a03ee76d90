#include "data/TVTransferUnit.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "core/TVCommonUnit.h"
#include "platform/resources/PlatformResources.h"

namespace {

constexpr char kUserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)";
constexpr int kDefaultTimeoutMs = 5000;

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

// The whole Buffer is one zlib stream.
void TVTransfer::Inflate() { Inflate(std::numeric_limits<std::size_t>::max()); }

void TVTransfer::Inflate(std::size_t max_bytes) { Buffer = payload_format::Inflate(Buffer, max_bytes); }

void TVTransfer::Descramble(const std::string& key, std::string& text) {
  payload_format::XorInPlace(Buffer, key);
  if (&text != &Buffer) text = Buffer;
}

void TVTransfer::XorWithKey(const std::string& data, const std::string& key, std::string& text) {
  std::string result(data);
  payload_format::XorInPlace(result, key);
  text = std::move(result);
}

bool TVTransfer::UnwrapFrame(const std::string& begin_name, const std::string& end_name) {
  const std::string begin = payload_format::BeginMarker(begin_name);
  const std::string end = payload_format::EndMarker(end_name);
  if (TVCommon::StrPos(Buffer, begin) != 1) return false;
  if (TVCommon::SubStr(Buffer, -static_cast<std::int32_t>(end.size()), 0) != end) return false;
  const std::size_t inner = Buffer.size() - std::min(Buffer.size(), begin.size() + end.size());
  Buffer = inner == 0 ? std::string() : Buffer.substr(begin.size(), inner);
  return true;
}
