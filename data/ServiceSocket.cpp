#include "data/ServiceSocket.h"

#include <cstdlib>

#include "awc_build_config.h"

std::string BundledServiceSocket() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (awc::build::kServiceSocket[0] == '\0' || runtime == nullptr || runtime[0] == '\0') return {};
  return std::string(runtime) + "/" + awc::build::kServiceSocket;
}

std::string ServiceSocketFor(const std::string& url) {
  return url.starts_with(awc::build::kServiceUrl) ? BundledServiceSocket() : std::string();
}
