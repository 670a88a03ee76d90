// What the service suites send to the two scripts: their paths, a comment.php body the way the
// program's feedback window builds it, and silence for the reader's complaints about bad input.
#pragma once

#include <string>

#include "platform/dialogs/PlatformDialogs.h"
#include "service/FeedbackStore.h"
#include "service/ServiceServer.h"

namespace awc::service::testing {

inline const std::string kInit = std::string(kScriptDirectory) + "init.php";
inline const std::string kComment = std::string(kScriptDirectory) + "comment.php";

// The message serialized the way the feedback window serializes it.
std::string SerializedMessage(const FeedbackMessage& m);
// "comment=" and the message serialized and form-encoded.
std::string CommentBody(const FeedbackMessage& m);

// The reader's complaints about malformed text are message boxes; tests of bad input silence them.
class QuietMessages {
 public:
  QuietMessages() {
    platform::SetMessageSink([](platform::MessageBoxKind, const std::string&) {});
  }
  ~QuietMessages() { platform::SetMessageSink({}); }
  QuietMessages(const QuietMessages&) = delete;
  QuietMessages& operator=(const QuietMessages&) = delete;
};

}  // namespace awc::service::testing
