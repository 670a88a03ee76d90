#include "BenchRatio.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

struct Figures {
  double median = 0;  // seconds per iteration, Google Benchmark's median aggregate
  double least = 0;   // the quickest repetition's
  double greatest = 0;
  bool hasMedian = false;
  bool hasRepetition = false;
};

// Real seconds per iteration, of a repetition or of an aggregate over them alike.
double SecondsPerIteration(const benchmark::BenchmarkReporter::Run& run) {
  return run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
}

// Prints the aggregates of the repetitions like the console reporter, and keeps per benchmark the
// median seconds per iteration over its repetitions with their spread: a median stands for the
// usual run, where the best would stand for the luckiest.
class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> aggregates;
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      Figures& figures = figuresByName[run.run_name.str()];
      const double seconds = SecondsPerIteration(run);
      if (run.run_type == Run::RT_Aggregate) {
        aggregates.push_back(run);
        if (run.aggregate_name == "median") {
          figures.median = seconds;
          figures.hasMedian = true;
        }
        continue;
      }
      figures.least = figures.hasRepetition ? std::min(figures.least, seconds) : seconds;
      figures.greatest = figures.hasRepetition ? std::max(figures.greatest, seconds) : seconds;
      figures.hasRepetition = true;
    }
    if (!aggregates.empty()) ConsoleReporter::ReportRuns(aggregates);
  }

  std::map<std::string, Figures> figuresByName;
};

}  // namespace

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios) {
  // Repetitions of subject and baseline interleave, so a slow spell of the machine hits both.
  // Flags given on the command line come later and win.
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=7";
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
  const auto& figures = reporter.figuresByName;
  for (const BenchRatio& ratio : ratios) {
    const auto subject = figures.find(ratio.subject);
    const auto baseline = figures.find(ratio.baseline);
    if (subject == figures.end() || baseline == figures.end() || !subject->second.hasMedian ||
        !baseline->second.hasMedian)
      continue;
    const Figures& s = subject->second;
    const Figures& b = baseline->second;
    std::printf("ratio %s / %s = %.2f (medians; spread %.3g-%.3g ms / %.3g-%.3g ms; goal %s)\n",
                ratio.subject.c_str(), ratio.baseline.c_str(), s.median / b.median, s.least * 1e3,
                s.greatest * 1e3, b.least * 1e3, b.greatest * 1e3, ratio.goal.c_str());
  }
  return 0;
}
