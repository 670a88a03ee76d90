// Upper-case folding of names in other scripts than Latin: the build's generated table against
// the C library's locale (glibc's C.UTF-8), which gives the same answers here.
#include <benchmark/benchmark.h>
#include <locale.h>
#include <wctype.h>

#include <cstdint>
#include <vector>

#include "BenchRatio.h"
#include "core/TVUpperCaseTableUnit.h"

namespace {

// Cyrillic, Greek and accented Latin letters, both cases, as station names hold them.
std::vector<char32_t> CodePoints() {
  std::vector<char32_t> points;
  for (char32_t c = 0x00C0; c < 0x0180; ++c) points.push_back(c);
  for (char32_t c = 0x0391; c < 0x03CA; ++c) points.push_back(c);
  for (char32_t c = 0x0400; c < 0x0460; ++c) points.push_back(c);
  return points;
}

void BM_SimpleUpperCase(benchmark::State& state) {
  const std::vector<char32_t> points = CodePoints();
  for (auto _ : state) {
    for (const char32_t c : points) benchmark::DoNotOptimize(SimpleUpperCase(c));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
}

void BM_CLibraryUpperCase(benchmark::State& state) {
  const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (locale == static_cast<locale_t>(nullptr)) {
    state.SkipWithError("no C.UTF-8 locale");
    return;
  }
  const std::vector<char32_t> points = CodePoints();
  for (auto _ : state) {
    for (const char32_t c : points) benchmark::DoNotOptimize(towupper_l(static_cast<wint_t>(c), locale));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
  freelocale(locale);
}

BENCHMARK(BM_SimpleUpperCase);
BENCHMARK(BM_CLibraryUpperCase);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, {{"BM_SimpleUpperCase", "BM_CLibraryUpperCase", "<= 1"}});
}
