#include "service/FeedbackDecoder.h"

#include "data/TVSerializeUnit.h"

namespace awc::service {

std::optional<FeedbackMessage> DecodeFeedback(const std::string& serialized) {
  std::unique_ptr<TVArr> map = TVSerialize().Unserialize(serialized);
  if (!map) return std::nullopt;
  // A map without any of the message's fields (a nested map, a map of other names) is no message:
  // storing it would keep an empty row and tell the sender it was received.
  // A child map also leaves a line in Values (its position), so a text field is a line that names no
  // child.
  auto holds_text = [&map](const char* field) {
    return map->Values().IndexOfName(field) >= 0 && map->ChildKeys().IndexOfName(field) < 0;
  };
  if (!holds_text("name") && !holds_text("email") && !holds_text("comment") && !holds_text("ver")) {
    return std::nullopt;
  }
  return FeedbackMessage{map->GetValue("name"), map->GetValue("email"), map->GetValue("comment"),
                         map->GetValue("ver")};
}

}  // namespace awc::service
