/*
 * Picks the backend by the form of the address: a PostgreSQL one goes through an entry point
 * looked up in a shared module, anything else to the SQLite store, which is given no connection
 * count.
 */
#include "service/FeedbackStoreFactory.h"

#include "platform/modules/ModuleLoader.h"
#include "service/DatabaseAddress.h"
#include "service/SqliteFeedbackStore.h"

namespace awc::service {
namespace {

constexpr char kPostgresModule[] = "libawc_service_postgresql.so";
constexpr char kOpenPostgresSymbol[] = "awc_service_open_postgres";

// Loaded once, for the first PostgreSQL address, and kept for the rest of the process.
OpenPostgresFunction* PostgresOpener() {
  // A throw from the initializer leaves the static unset, so a failed load is tried again on the
  // next call; callers that arrive together wait for one load.
  static OpenPostgresFunction* const opener = []() -> OpenPostgresFunction* {
    std::string failure;
    const auto module = platform::LoadModule(
        platform::ProgramFileCandidates(kPostgresModule, AWC_SERVICE_POSTGRES_MODULE), {kOpenPostgresSymbol}, failure);
    if (!module) throw StoreError("PostgreSQL support is not installed (" + failure + ")");
    return reinterpret_cast<OpenPostgresFunction*>(module->entry_points.front());
  }();
  return opener;
}

}  // namespace

std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections) {
  if (IsPostgresAddress(database)) return std::unique_ptr<FeedbackStore>(PostgresOpener()(database, connections));
  return std::make_unique<SqliteFeedbackStore>(database);
}

}  // namespace awc::service
