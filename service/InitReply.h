// InitReply: the replies of init.php, packed as TVPack::PackReply packs them.
#pragma once

#include <string>

namespace awc::service {

// The two replies a configuration gives, built once.
class InitReplies {
 public:
  InitReplies(const std::string& min_version, const std::string& error_message, const std::string& message,
              const std::string& key_phrase);
  // The reply for a client that reports version; any thread.
  const std::string& For(const std::string& version) const;

 private:
  std::string min_version_;
  std::string refused_;   // error "1" with the error text
  std::string accepted_;  // message "1" with the text, or error "0" when there is none
};

}  // namespace awc::service
