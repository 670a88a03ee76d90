// ReadText of a generated 200,000-line catalog against a baseline that only splits the same bytes
// into lines (with the reader's own line cursor).
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "BenchRatio.h"
#include "data/TVDataUnit.h"
#include "data/TVLineCursorUnit.h"

namespace {

constexpr int kLines = 200000;
constexpr int kPairsPerGroup = 20;

// Groups of 20 pairs named "0", "1", ... holding station-like records, CR LF line ends.
const std::string& Catalog() {
  static const std::string text = [] {
    std::string out;
    int lines = 0;
    for (int group = 0; lines < kLines; ++group) {
      out += "___begin_" + std::to_string(10000 + group) + "\r\n";
      for (int pair = 0; pair < kPairsPerGroup; ++pair) {
        out += std::to_string(pair) + "\r\n";
        out += "Station " + std::to_string(group * 31 + pair) + " http://127.0.0.1:8000/live" +
               std::to_string(pair) + ".mp3\r\n";
      }
      out += "___end\r\n";
      lines += 2 + 2 * kPairsPerGroup;
    }
    return out;
  }();
  return text;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  TVLineCursor cursor(bytes);
  std::string_view line;
  while (cursor.Next(line)) lines.push_back(line);
  return lines;
}

void SetMegabytes(benchmark::State& state) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * Catalog().size()));
  state.counters["MB"] = static_cast<double>(Catalog().size()) / 1e6;
}

void BM_SplitLines(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string_view> lines = SplitLines(Catalog());
    benchmark::DoNotOptimize(lines.data());
  }
  SetMegabytes(state);
}

// The same split keeping each line as its own string, as a list of lines would.
void BM_SplitLinesToStrings(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> lines;
    for (std::string_view line : SplitLines(Catalog())) lines.emplace_back(line);
    benchmark::DoNotOptimize(lines.data());
  }
  SetMegabytes(state);
}

void BM_ReadText(benchmark::State& state) {
  for (auto _ : state) {
    TVArr3Ptr root = TVDataMng().ReadText(Catalog());
    benchmark::DoNotOptimize(root.get());
  }
  SetMegabytes(state);
}

BENCHMARK(BM_SplitLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitLinesToStrings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_ReadText", "BM_SplitLines", "<= 3"}, {"BM_ReadText", "BM_SplitLinesToStrings", "<= 3"}});
}
