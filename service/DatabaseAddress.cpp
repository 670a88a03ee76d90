#include "service/DatabaseAddress.h"

namespace awc::service {

bool IsPostgresAddress(const std::string& database) {
  return database.starts_with("postgresql://") || database.starts_with("postgres://");
}

std::string DatabaseForLog(const std::string& database) {
  if (!IsPostgresAddress(database)) return database;
  std::string shown = database;
  // postgresql://user:password@host/...
  const std::size_t authority = shown.find("://") + 3;
  const std::size_t at = shown.find('@', authority);
  const std::size_t slash = shown.find('/', authority);
  if (at != std::string::npos && (slash == std::string::npos || at < slash)) {
    const std::size_t colon = shown.find(':', authority);
    if (colon != std::string::npos && colon < at) shown.replace(colon + 1, at - colon - 1, "***");
  }
  // ...?password=secret&...
  for (std::size_t found = shown.find("password="); found != std::string::npos;
       found = shown.find("password=", found + 1)) {
    const std::size_t value = found + 9;
    const std::size_t end = shown.find('&', value);
    shown.replace(value, (end == std::string::npos ? shown.size() : end) - value, "***");
  }
  return shown;
}

}  // namespace awc::service
