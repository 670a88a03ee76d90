/*
 * Packs both possible replies when the object is built, so that answering a request takes one
 * version comparison and a choice between two strings.
 */
#include "service/InitReply.h"

#include <initializer_list>
#include <utility>

#include "core/TVArrUnit3.h"
#include "data/TVPackUnit.h"
#include "service/VersionCompare.h"

namespace awc::service {
namespace {

std::string Reply(std::initializer_list<std::pair<const char*, std::string>> entries,
                  const std::string& key) {
  TVArr3 table;
  for (const auto& [name, value] : entries) table.AddValue(name, value);
  return TVPack::PackReply(table, key);
}

}  // namespace

InitReplies::InitReplies(const std::string& min_version, const std::string& error_message,
                         const std::string& message, const std::string& key_phrase)
    : min_version_(min_version),
      refused_(Reply({{"error", "1"}, {"errormsg", error_message}}, key_phrase)),
      // An empty map would read as a failed exchange, so a reply without a message still says error 0.
      accepted_(message.empty() ? Reply({{"error", "0"}}, key_phrase)
                                : Reply({{"error", "0"}, {"message", "1"}, {"msg", message}}, key_phrase)) {}

const std::string& InitReplies::For(const std::string& version) const {
  // An empty minimum refuses no version. The reference is to a member, so it is valid only as long
  // as this object; neither reply changes after construction, so threads can read them without a
  // lock.
  return !min_version_.empty() && IsOlderVersion(version, min_version_) ? refused_ : accepted_;
}

}  // namespace awc::service
