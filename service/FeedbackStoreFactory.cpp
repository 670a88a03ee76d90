#include "service/FeedbackStoreFactory.h"

#include "service/DatabaseAddress.h"
#include "service/PostgresFeedbackStore.h"
#include "service/SqliteFeedbackStore.h"

namespace awc::service {

std::unique_ptr<FeedbackStore> OpenFeedbackStore(const std::string& database, int connections) {
  if (IsPostgresAddress(database)) return std::make_unique<PostgresFeedbackStore>(database, connections);
  return std::make_unique<SqliteFeedbackStore>(database);
}

}  // namespace awc::service
