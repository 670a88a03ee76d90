#include "tests/service/ServiceTestClient.h"

#include "awc_build_config.h"
#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"

namespace awc::service::testing {

PostResult PostForm(int port, const std::string& path, const std::string& body) {
  httplib::Client client("127.0.0.1", port);
  auto result = client.Post(path, body, "application/x-www-form-urlencoded");
  if (!result) return {};
  return {result->status, result->body};
}

std::string FormEncode(const std::string& value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : value) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      out += static_cast<char>(c);
    } else {
      out += {'%', kHex[c >> 4], kHex[c & 15]};
    }
  }
  return out;
}

std::unique_ptr<TVArr> ReadInitReply(const std::string& body) {
  TVTransfer transfer;
  transfer.Buffer = body;
  if (!transfer.UnwrapFrame("AirwaveConsole", "AirwaveConsole")) return nullptr;
  transfer.Inflate();
  std::string text;
  transfer.Descramble(awc::build::kKeyPhrase, text);
  return TVSerialize().Unserialize(text);
}

}  // namespace awc::service::testing
