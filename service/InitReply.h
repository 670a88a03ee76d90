// InitReply: the framed replies of init.php. The program reads a reply by stripping the
// "AirwaveConsole:Begin" / "AirwaveConsole:End" frame, inflating, descrambling with the key phrase
// and reading the serialized map; these functions do the same steps the other way round.
#pragma once

#include <string>

#include "core/TVArrUnit3.h"

namespace awc::service {

// Serialized table, scrambled with keyPhrase, zlib-compressed, framed.
std::string PackReply(const TVArr3& table, const std::string& keyPhrase);

// The two replies a configuration gives, built once.
class InitReplies {
 public:
  InitReplies(const std::string& minVersion, const std::string& errorMessage, const std::string& message,
              const std::string& keyPhrase);
  // The reply for a client that reports version; any thread.
  const std::string& For(const std::string& version) const;

 private:
  std::string minVersion_;
  std::string refused_;   // error "1" with the error text
  std::string accepted_;  // message "1" with the text, or error "0" when there is none
};

}  // namespace awc::service
