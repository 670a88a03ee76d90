// Reading the serialized feedback message that comment.php receives.
#pragma once

#include <optional>
#include <string>

#include "service/FeedbackStore.h"

namespace awc::service {

// The message's name, email, comment and ver (absent ones empty); nothing when the text gives no map
// or a map holding none of those four fields.
std::optional<FeedbackMessage> DecodeFeedback(const std::string& serialized);

}  // namespace awc::service
