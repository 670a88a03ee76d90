/*
 * Builds a comment.php body in two layers: the message's four fields become one serialized text,
 * which is then form-encoded so that it stays a single form field.
 */
#include "tests/service/ScriptRequests.h"

#include "core/TVArrUnit3.h"
#include "data/TVSerializeUnit.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {

std::string SerializedMessage(const FeedbackMessage& m) {
  TVArr3 table;
  table.AddValue("name", m.name);
  table.AddValue("email", m.email);
  table.AddValue("comment", m.comment);
  table.AddValue("ver", m.ver);
  return TVSerialize().Serialize(table, "a");
}

std::string CommentBody(const FeedbackMessage& m) { return "comment=" + FormEncode(SerializedMessage(m)); }

}  // namespace awc::service::testing
