// The program's files are looked for beside the program first, then where the build put them; a
// module is the first candidate that loads with all its entry points, and every candidate passed
// over says why.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/modules/ModuleLoader.h"

namespace {

using AnswerFunction = int();

TEST(ProgramFileCandidates, BesideTheRunningProgramFirstThenTheBuildPath) {
  const auto program_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  EXPECT_EQ(platform::ProgramFileCandidates("libx.so", "/build/there/libx.so"),
            (std::vector<std::string>{(program_dir / "libx.so").string(), "/build/there/libx.so"}));
}

TEST(LoadModule, TakesTheFirstCandidateThatLoadsWithEveryEntryPoint) {
  const std::string not_a_module = std::string(AWC_FIXTURES_DIR) + "/audio/tone440.mp3";
  std::string failure;
  const auto module = platform::LoadModule(
      {"/nonexistent/libx.so", not_a_module, AWC_LOADER_TEST_MODULE}, {"awc_test_module_answer"}, failure);
  ASSERT_TRUE(module) << failure;
  EXPECT_EQ(module->path, AWC_LOADER_TEST_MODULE);
  ASSERT_EQ(module->entry_points.size(), 1u);
  EXPECT_EQ(reinterpret_cast<AnswerFunction*>(module->entry_points[0])(), 42);
  EXPECT_TRUE(failure.empty()) << failure;
}

TEST(LoadModule, SaysWhyEachCandidateWasPassedOver) {
  const std::string not_a_module = std::string(AWC_FIXTURES_DIR) + "/audio/tone440.mp3";
  std::string failure;
  EXPECT_FALSE(platform::LoadModule({"/nonexistent/libx.so", not_a_module, AWC_LOADER_TEST_MODULE},
                                    {"awc_test_module_answer", "awc_no_such_entry"}, failure));
  EXPECT_NE(failure.find("/nonexistent/libx.so: not found"), std::string::npos) << failure;
  EXPECT_NE(failure.find(not_a_module), std::string::npos) << failure;
  EXPECT_NE(failure.find(std::string(AWC_LOADER_TEST_MODULE) + ": lacks awc_no_such_entry"), std::string::npos)
      << failure;
}

}  // namespace
