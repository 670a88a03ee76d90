#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// Prints like the console reporter and keeps each benchmark's best seconds per iteration over its
// repetitions: the least disturbed measurement on a shared machine.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0) continue;
      const double seconds = run.real_accumulated_time / static_cast<double>(run.iterations);
      const auto [best, first] = secondsPerIteration.try_emplace(run.benchmark_name(), seconds);
      if (!first) best->second = std::min(best->second, seconds);
    }
  }

  std::map<std::string, double> secondsPerIteration;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios) {
  // Repetitions of subject and baseline interleave, so a slow spell of the machine hits both.
  // Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=5";
  char interleave[] = "--benchmark_enable_random_interleaving=true";
  args.insert(args.begin() + 1, {repetitions, interleave});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  argc = count;
  argv = args.data();
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::printf("\n");
  for (const BenchRatio& ratio : ratios) {
    const auto subject = reporter.secondsPerIteration.find(ratio.subject);
    const auto baseline = reporter.secondsPerIteration.find(ratio.baseline);
    if (subject == reporter.secondsPerIteration.end() || baseline == reporter.secondsPerIteration.end())
      continue;
    std::printf("ratio %s / %s = %.2f (best of each; goal %s)\n", ratio.subject.c_str(),
                ratio.baseline.c_str(), subject->second / baseline->second, ratio.goal.c_str());
  }
  return 0;
}
