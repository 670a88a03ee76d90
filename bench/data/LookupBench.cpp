// GetGroup / GetValue by name on a table of 20,000 groups (per lookup, index already built), and
// the time to build tables of 20,000, 100,000 and 200,000 groups, whose ratios show that building
// is linear.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "BenchRatio.h"
#include "core/TVArrUnit3.h"

namespace {

constexpr int kGroups = 20000;

std::vector<std::string> Names(int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back("Station-" + std::to_string(i * 7919 % 1000003));
  return names;
}

// A table of one group per name, each a record with a url, and one pair per name.
TVArr3Ptr BuildTable(const std::vector<std::string>& names, const std::vector<std::string>& urls) {
  auto table = std::make_shared<TVArr3>();
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto record = std::make_shared<TVArr3>();
    record->AddValue("url", urls[i]);
    table->AddGroup(names[i], record);
    table->AddValue(names[i], "1");
  }
  return table;
}

std::vector<std::string> Urls(const std::vector<std::string>& names) {
  std::vector<std::string> urls;
  for (const std::string& name : names) urls.push_back("http://127.0.0.1:8000/" + name);
  return urls;
}

void BM_GetGroup(benchmark::State& state) {
  const std::vector<std::string> names = Names(kGroups);
  const TVArr3Ptr table = BuildTable(names, Urls(names));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->GetGroup(names[i]).get());
    if (++i == names.size()) i = 0;
  }
}

void BM_GetValue(benchmark::State& state) {
  const std::vector<std::string> names = Names(kGroups);
  const TVArr3Ptr table = BuildTable(names, Urls(names));
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->GetValue(names[i]));
    if (++i == names.size()) i = 0;
  }
}

void BM_BuildTable(benchmark::State& state) {
  const std::vector<std::string> names = Names(static_cast<int>(state.range(0)));
  const std::vector<std::string> urls = Urls(names);
  for (auto _ : state) {
    TVArr3Ptr table = BuildTable(names, urls);
    benchmark::DoNotOptimize(table.get());
    // Releasing the table is not building it; its scattered frees would blur the comparison.
    state.PauseTiming();
    table.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_GetGroup);
BENCHMARK(BM_GetValue);
BENCHMARK(BM_BuildTable)->Arg(kGroups)->Arg(5 * kGroups)->Arg(10 * kGroups)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap keeps what a released table held, as a running program's heap does; otherwise glibc
  // hands the large table's memory back after each iteration and every build of it pays the
  // kernel for fresh pages, which the small table (served from the kept heap) never does.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"BM_BuildTable/200000", "BM_BuildTable/20000", "close to 10"},
                                  {"BM_BuildTable/200000", "BM_BuildTable/100000", "close to 2"}});
}
