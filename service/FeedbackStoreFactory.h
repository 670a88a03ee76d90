// FeedbackStoreFactory: the store a database address names, an SQLite file (the embedded default)
// or a PostgreSQL database that several service instances can share, and how an address may be
// shown. The only unit that knows both backends.
#pragma once

#include <memory>
#include <string>

#include "service/FeedbackStore.h"

namespace awc::service {

// Whether database names a PostgreSQL database ("postgresql://..." or "postgres://...", a libpq
// connection address) rather than an SQLite file.
bool IsPostgresAddress(const std::string& database);

// database as it may be logged or shown: a password in a PostgreSQL address is replaced by "***".
std::string DatabaseForLog(const std::string& database);

// Opens the store that database names, creating its schema when missing. A PostgreSQL store opens
// up to connections connections, one per thread that uses it at once (SQLite has one writer
// anyway). Throws StoreError.
std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections = 1);

}  // namespace awc::service
