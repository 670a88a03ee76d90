// In a run against PostgreSQL: skips every test, saying why, where Debian's postgresql package is
// missing, and fails at once where the cluster that should be there is not.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/service/InProcessService.h"

namespace {

class PostgresRun : public ::testing::Environment {
 public:
  void SetUp() override {
    using namespace awc::service::testing;
    if (!OnPostgres()) return;
    if (!std::filesystem::exists("/usr/lib/postgresql/15/bin/postgres")) {
      GTEST_SKIP() << "PostgreSQL backend not tested: Debian's postgresql package is not installed "
                      "(tools/setup.sh installs it)";
    }
    ASSERT_TRUE(std::filesystem::exists(ClusterHost() + "/.s.PGSQL.5432"))
        << "no test cluster listens in \"" << ClusterHost() << "\" (see postgres_cluster.sh's output)";
  }
};

[[maybe_unused]] ::testing::Environment* const postgresRun =
    ::testing::AddGlobalTestEnvironment(new PostgresRun);

}  // namespace
