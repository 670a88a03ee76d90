// Runs the registered benchmarks in interleaved repetitions, then prints for each pair the ratio of
// the subject's median real time per iteration to its baseline's, both measured in this same run,
// with the spread (quickest-slowest repetition) of each.
#pragma once

#include <string>
#include <vector>

struct BenchRatio {
  std::string subject;   // full benchmark name, e.g. "BM_ReadText"
  std::string baseline;  // full benchmark name of its baseline
  std::string goal;      // printed beside the ratio, e.g. "<= 3"
};

int RunBenchmarksWithRatios(int argc, char** argv, const std::vector<BenchRatio>& ratios);
