// The PostgreSQL module's entry point (see FeedbackStoreFactory.h): the store over libpq lives in
// a module of its own, so that the service, and the desktop package that carries it, need libpq
// only where a postgresql:// address is given.
#include <type_traits>

#include "service/FeedbackStoreFactory.h"
#include "service/PostgresFeedbackStore.h"

extern "C" {

__attribute__((visibility("default"))) awc::service::FeedbackStore* awc_service_open_postgres(
    const std::string& address, int connections) {
  return new awc::service::PostgresFeedbackStore(address, connections);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(awc_service_open_postgres), awc::service::OpenPostgresFunction>);
