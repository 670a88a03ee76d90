#include "service/FeedbackDecoder.h"

#include "data/TVSerializeUnit.h"

namespace awc::service {

std::optional<FeedbackMessage> DecodeFeedback(const std::string& serialized) {
  std::unique_ptr<TVArr> map = TVSerialize().Unserialize(serialized);
  if (!map) return std::nullopt;
  return FeedbackMessage{map->GetValue("name"), map->GetValue("email"), map->GetValue("comment"),
                         map->GetValue("ver")};
}

}  // namespace awc::service
