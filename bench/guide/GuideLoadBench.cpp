// GuideLoadBench GUIDE [benchmark flags]: the guide's load of GUIDE (LoadGuideFile: expat with the
// guide's handlers, the programmes of the next 48 hours kept) against a bare streaming expat pass
// over the same file in the same pieces, with no handlers at all; goal at most 2x.
// GuideLoadBench --memory GUIDE: the resident memory the load adds, at its peak and with the
// guide loaded; goal at most 100 MiB. In a process of its own, so that nothing else ran before.
// GUIDE is one of awc_guide_generator's from 2024-03-09 09:00 UTC; both read it as of 11:00.
// guide_load.sh makes the guides and runs both.
#include <benchmark/benchmark.h>
#include <expat.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "bench/data/BenchRatio.h"
#include "bench/data/ProcStatus.h"
#include "guide/GuideSource.h"

namespace {

const std::chrono::sys_seconds kNow =
    std::chrono::sys_days{std::chrono::year{2024} / 3 / 9} + std::chrono::hours{11};
std::string guide_file;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

void BM_GuideLoad(benchmark::State& state) {
  for (auto _ : state) {
    const guide::GuideLoad load = guide::LoadGuideFile(guide_file, kNow);
    if (load.status != guide::GuideStatus::kComplete) state.SkipWithError(load.message.c_str());
    state.counters["programmes_kept"] = static_cast<double>(load.guide->ProgrammeCount());
  }
}

void BM_BareExpatPass(benchmark::State& state) {
  for (auto _ : state) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(guide_file.c_str(), "rb"));
    XML_Parser parser = XML_ParserCreate(nullptr);
    std::array<char, 64 * 1024> piece;
    bool parsed = true;
    std::size_t read = 0;
    do {
      read = std::fread(piece.data(), 1, piece.size(), file.get());
      parsed = XML_Parse(parser, piece.data(), static_cast<int>(read), read == 0) == XML_STATUS_OK;
    } while (parsed && read > 0);
    XML_ParserFree(parser);
    if (!parsed) state.SkipWithError("expat found the guide damaged");
  }
}

BENCHMARK(BM_GuideLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareExpatPass)->Unit(benchmark::kMillisecond);

int MeasureMemory() {
  const double before = StatusMiB("VmRSS");
  const guide::GuideLoad load = guide::LoadGuideFile(guide_file, kNow);
  const double peak = StatusMiB("VmHWM");
  const double after = StatusMiB("VmRSS");
  std::printf("%s\n", load.message.c_str());
  std::printf(
      "resident memory added by the load: %.1f MiB at its peak, %.1f MiB with the guide loaded "
      "(goal <= 100 MiB)\n",
      peak - before, after - before);
  return load.status == guide::GuideStatus::kComplete ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--memory") == 0) {
    guide_file = argv[2];
    return MeasureMemory();
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: %s GUIDE [benchmark flags] | %s --memory GUIDE\n", argv[0], argv[0]);
    return 2;
  }
  guide_file = argv[1];
  argv[1] = argv[0];
  return RunBenchmarksWithRatios(argc - 1, argv + 1, {{"BM_GuideLoad", "BM_BareExpatPass", "<= 2"}});
}
