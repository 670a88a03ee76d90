// init.php in-process: its replies as the configuration says, and the requests it refuses.
#include <gtest/gtest.h>

#include <string>

#include "service/ServiceConfig.h"
#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {
namespace {

// Each row starts a service of its own, because the configuration is handed over at construction;
// it is stopped again at the end of the loop body.
TEST(InitScriptTest, AnswersWhatTheConfigurationSays) {
  struct Case {
    const char* min_version;
    const char* message;
    const char* ver;
    const char* error;
    const char* message_flag;
    const char* msg;
  };
  const Case cases[] = {
      {"", "", "1.102", "0", "", ""},
      {"", "", "", "0", "", ""},  // without a minimum, even a client that names no version is served
      {"", "", "beta", "0", "", ""},
      {"", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "Maintenance tonight", "1.102", "0", "1", "Maintenance tonight"},
      {"1.102", "", "1.101", "1", "", ""},
      {"1.102", "Maintenance tonight", "1.1", "1", "", ""},  // refused clients see only the refusal
      {"1.102", "", "", "1", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("min ") + c.min_version + ", ver " + c.ver);
    ServiceConfig config;
    config.min_version = c.min_version;
    config.message = c.message;
    // Set in every row, so the rows that expect error "0" also prove that a configured refusal
    // text stays out of a served client's reply. The semicolon, ampersand and line break check
    // that such characters survive the reply's encoding.
    config.error_message = "Please update; see ; & \r\n too";
    InProcessService service(config);
    auto reply = PostForm(service.Port(), kInit, "ver=" + testing::FormEncode(c.ver));
    ASSERT_EQ(reply.status, 200);
    auto map = ReadInitReply(reply.body);
    // Must be fatal, since the lines below dereference map.
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->GetValue("error"), c.error);
    EXPECT_EQ(map->GetValue("errormsg"), std::string(c.error) == "1" ? config.error_message : "");
    EXPECT_EQ(map->GetValue("message"), c.message_flag);
    EXPECT_EQ(map->GetValue("msg"), c.msg);
  }
}

TEST(InitScriptTest, RefusesRequestsItCannotAnswer) {
  InProcessService service;
  // A missing ver field is a bad request, unlike an empty one: "ver=" gets status 200 in the test
  // above, even where a minimum version then refuses the client.
  EXPECT_EQ(PostForm(service.Port(), kInit, "version=1.102").status, 400);
  EXPECT_EQ(PostForm(service.Port(), std::string(kScriptDirectory) + "other.php", "ver=1.102").status, 404);
  httplib::Client client("127.0.0.1", service.Port());
  // The path exists but takes POST only, hence 405 with an Allow header rather than the 404 of an
  // unknown script.
  auto get = client.Get(kInit);
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->get_header_value("Allow"), "POST");
}

}  // namespace
}  // namespace awc::service::testing
