// Reading serialized text of 10,000 and 100,000 keys, each key given twice, the later value
// replacing the earlier one as a service reply or a hostile comment can have it. The ratio shows
// that reading is linear in the text: at most 10 for ten times the keys.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>

#include "BenchRatio.h"
#include "core/TVArrUnit.h"
#include "data/TVSerializeUnit.h"

namespace {

std::string Item(char type, const std::string& bytes) {
  return std::string(1, type) + ':' + std::to_string(bytes.size()) + ';' + bytes + ';';
}

// keys pairs in one map; key i and key i + keys / 2 share a name.
std::string TextOfKeys(int keys) {
  std::string text = "a:" + std::to_string(keys) + ';';
  for (int i = 0; i < keys; ++i) {
    text += Item('k', "key-" + std::to_string(i % (keys / 2)));
    text += Item('s', "value-" + std::to_string(i));
  }
  return text;
}

void BM_Unserialize(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const std::string text = TextOfKeys(keys);
  for (auto _ : state) {
    std::unique_ptr<TVArr> map = TVSerialize().Unserialize(text);
    if (!map || map->Values().Count() != keys / 2) state.SkipWithError("the map lost keys");
    benchmark::DoNotOptimize(map.get());
    // Releasing the map is not reading it.
    state.PauseTiming();
    map.reset();
    state.ResumeTiming();
  }
}

BENCHMARK(BM_Unserialize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // The heap keeps what a released map held, as a running program's heap does, so that the large
  // map does not pay the kernel for fresh pages that the small one never asks for.
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
  mallopt(M_TOP_PAD, 256 << 20);
  return RunBenchmarksWithRatios(argc, argv, {{"BM_Unserialize/100000", "BM_Unserialize/10000", "<= 10"}});
}
