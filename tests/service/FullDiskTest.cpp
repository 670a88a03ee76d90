// The service with its database on a disk that fills up (tests/recording/small_disk.sh makes one):
// health says what every post meets, and is itself again once a write succeeds.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/service/InProcessService.h"
#include "tests/service/ScriptRequests.h"
#include "tests/service/ServiceTestClient.h"

namespace awc::service::testing {
namespace {

// Fills the disk that holds path to its last byte; the file goes with its removal.
void FillDisk(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0) {
  }
  while (write(fd, block.data(), 1) > 0) {
  }
  close(fd);
}

TEST(FullDiskTest, HealthSays503WhileWritesFailAndOkOnceOneSucceeds) {
  const char* disk = std::getenv("AWC_SMALL_DISK");
  ASSERT_NE(disk, nullptr) << "runs under small_disk.sh";
  setenv("TMPDIR", disk, 1);  // the service's folder
  InProcessService service;
  const std::string body = CommentBody({"n", "e", "before", "1.102"});
  ASSERT_EQ(PostForm(service.Port(), kComment, body).status, 200);

  const std::filesystem::path filler = std::filesystem::path(disk) / "filler";
  FillDisk(filler);
  EXPECT_EQ(PostForm(service.Port(), kComment, body).status, 500);
  const PostResult full = GetHealth(service.Port());
  EXPECT_EQ(full.status, 503);
  EXPECT_NE(full.body.find("the last write failed"), std::string::npos) << full.body;

  std::filesystem::remove(filler);
  EXPECT_EQ(PostForm(service.Port(), kComment, body).status, 200);
  EXPECT_EQ(GetHealth(service.Port()).body, "ok\n");
}

}  // namespace
}  // namespace awc::service::testing
