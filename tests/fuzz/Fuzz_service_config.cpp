// A config file of any bytes: it is taken, or refused with a ConfigError that names its line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "service/ServiceConfig.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  awc::service::ServiceConfig config;
  try {
    awc::service::ApplyConfigText(config, std::string(reinterpret_cast<const char*>(data), size),
                                  "fuzz.conf");
  } catch (const awc::service::ConfigError& error) {
    if (std::string(error.what()).rfind("fuzz.conf:", 0) != 0) __builtin_trap();
    return 0;
  }
  if (config.port < 0 || config.port > 65535 || config.threads < 1 || config.max_body_bytes < 1)
    __builtin_trap();
  return 0;
}
