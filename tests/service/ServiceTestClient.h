// Small helpers for talking to the service from tests: form posts and reading init.php replies the
// way the program reads them.
#pragma once

#include <httplib.h>

#include <memory>
#include <string>

#include "core/TVArrUnit.h"

namespace awc::service::testing {

struct PostResult {
  int status = 0;  // 0 when no answer came
  std::string body;
};

// Posts body as a form (application/x-www-form-urlencoded) to path on 127.0.0.1:port.
PostResult PostForm(int port, const std::string& path, const std::string& body);
// Percent-encodes every byte but letters and digits, as the program's client does.
std::string FormEncode(const std::string& value);
// The map of a framed reply (frame stripped, inflated, descrambled, read), or nullptr.
std::unique_ptr<TVArr> ReadInitReply(const std::string& body);

}  // namespace awc::service::testing
