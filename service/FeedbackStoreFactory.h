// FeedbackStoreFactory: the store a database address names, an SQLite file (the embedded default)
// or a PostgreSQL database that several service instances can share, whose store is a module loaded
// only for such an address. The only unit that knows both backends.
#pragma once

#include <memory>
#include <string>

#include "service/FeedbackStore.h"

namespace awc::service {

// Opens the store that database names, creating its schema when missing. A PostgreSQL store opens
// up to connections connections, one per thread that uses it at once (SQLite has one writer
// anyway). Throws StoreError.
std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections = 1);

// The PostgreSQL module's entry point, awc_service_open_postgres: a new store (the caller owns it),
// or StoreError. The module is found beside the running program, else where the build put it.
using OpenPostgresFunction = FeedbackStore*(const std::string& address, int connections);

}  // namespace awc::service
