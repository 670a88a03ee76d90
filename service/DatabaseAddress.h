// DatabaseAddress: what a database address names, and how it may be shown.
#pragma once

#include <string>

namespace awc::service {

// Whether database names a PostgreSQL database ("postgresql://..." or "postgres://...", a libpq
// connection address) rather than an SQLite file.
bool IsPostgresAddress(const std::string& database);

// database as it may be logged or shown: a password in a PostgreSQL address is replaced by "***".
std::string DatabaseForLog(const std::string& database);

}  // namespace awc::service
