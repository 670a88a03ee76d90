// FeedbackStoreFactory: the store a database address names, an SQLite file (the embedded default)
// or a PostgreSQL database that several service instances can share. The only unit that knows
// both backends.
#pragma once

#include <memory>
#include <string>

#include "service/FeedbackStore.h"

namespace awc::service {

// Opens the store that database names, creating its schema when missing. A PostgreSQL store opens
// up to connections connections, one per thread that uses it at once (SQLite has one writer
// anyway). Throws StoreError.
std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections = 1);

}  // namespace awc::service
