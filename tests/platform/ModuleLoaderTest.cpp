// The program's files are looked for beside the program first, then where the build put them; a
// module is the first candidate that loads with all its entry points, and every candidate passed
// over says why.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include "platform/modules/BackgroundLoad.h"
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
  const auto module = platform::LoadModule({"/nonexistent/libx.so", not_a_module, AWC_LOADER_TEST_MODULE},
                                           {"awc_test_module_answer"}, failure);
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
  EXPECT_NE(failure.find(std::string(AWC_LOADER_TEST_MODULE) + ": lacks awc_no_such_entry"),
            std::string::npos)
      << failure;
}

}  // namespace

// However often it is started and asked, from however many threads, the value is made once; an
// answer asked for before any start starts the load itself.
TEST(BackgroundLoad, MakesItsValueOnceAndAnswersEveryCaller) {
  // Kept for the rest of the process, as the program keeps its loads: the loading thread may still
  // be on its way out after it has handed over the value.
  static std::atomic<int> loads[2];
  static platform::BackgroundLoad<std::unique_ptr<int>>* kept[2];
  for (const int started_first : {1, 0}) {
    std::atomic<int>& count = loads[started_first];
    auto* load = kept[started_first] = new platform::BackgroundLoad<std::unique_ptr<int>>([&count] {
      ++count;
      return std::make_unique<int>(42);
    });
    if (started_first) {
      load->Start();
      load->Start();
    }
    std::vector<const int*> answers(4);
    std::vector<std::thread> callers;
    for (auto& answer : answers) callers.emplace_back([&] { answer = load->Get().get(); });
    for (auto& caller : callers) caller.join();
    ASSERT_NE(answers[0], nullptr);
    EXPECT_EQ(*answers[0], 42);
    for (const int* answer : answers) EXPECT_EQ(answer, answers[0]);
    EXPECT_EQ(count, 1) << "started first: " << started_first;
  }
}
