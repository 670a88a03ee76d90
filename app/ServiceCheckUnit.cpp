#include "app/ServiceCheckUnit.h"

#include <memory>
#include <string>
#include <vector>

#include "data/initUnit.h"
#include "awc_build_config.h"
#include "core/TVCommonUnit.h"
#include "core/TVErrorsUnit.h"
#include "data/TVPackUnit.h"
#include "data/TVSerializeUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/dialogs/PlatformDialogs.h"

namespace {

constexpr char kNoFramedReply[] = "Error connection to server, Pleser check your Internet Connection [1]";
constexpr char kNoReplyMap[] = "Error connection to server, Pleser check your Internet Connection [2] ";

[[noreturn]] void ShowAndEnd(const std::string& text) {
  platform::ShowMessage(text);
  platform::TerminateProgram(0);
}

// A flag is set when its text reads as the number 1; digits beyond the integer range are not 1.
bool IsFlagSet(const TVArr& reply, const char* key) {
  try {
    return TVCommon::ToInt(reply.GetValue(key)) == 1;
  } catch (const EConvertError&) {
    return false;
  }
}

// The map of a framed reply, or nullptr. Content that does not inflate, or inflates past the reply
// limit, counts as a reply without a map, like content that does not read as one.
std::unique_ptr<TVArr> ReadReply(TVTransfer& transfer) {
  try {
    transfer.Inflate(kMaxInflatedReplyBytes);
    std::string text;
    transfer.Descramble(awc::build::kKeyPhrase, text);
    return TVSerialize().Unserialize(text);
  } catch (const EDecompressError&) {
    return nullptr;
  } catch (const EConvertError&) {  // a count or length beyond the integer range
    return nullptr;
  }
}

}  // namespace

void ServiceCheck() {
  TVArr& settings = Settings();
  if (settings.GetValue("isserver") != TVVariant(true).ToText()) return;

  const std::vector<std::string> fields{"ver=" + settings.GetValue("ver")};
  TVTransfer transfer;
  std::string reply;
  transfer.Post(settings.GetValue("scriptPath") + "init.php", fields, reply);
  if (!transfer.UnwrapFrame(kFrameName, kFrameName)) ShowAndEnd(kNoFramedReply);

  std::unique_ptr<TVArr> map = ReadReply(transfer);
  if (!map) ShowAndEnd(kNoReplyMap);
  if (IsFlagSet(*map, "error")) ShowAndEnd("Error!\r\n" + map->GetValue("errormsg"));
  if (IsFlagSet(*map, "message")) platform::ShowMessage(map->GetValue("msg"));
}
