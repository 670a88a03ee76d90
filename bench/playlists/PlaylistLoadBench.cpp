// Loading a playlist of 200,000 channels in 2,000 groups (made in the build by
// tests/playlists/MakeLargePlaylist.cpp) against two bare line readers of the same file: std::getline
// over an ifstream, and a plain read loop that only finds the line ends. The goal is at most 3x the
// getline reader. Before the runs it prints the resident memory the loaded playlist takes, against
// a goal of at most 150 MiB more.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/data/BenchRatio.h"
#include "bench/data/ProcStatus.h"
#include "playlists/PlaylistLoad.h"

namespace {

constexpr std::size_t kChannels = 200000;
constexpr double kMemoryGoalMiB = 150;

void SetMegabytes(benchmark::State& state) {
  std::ifstream file(AWC_LARGE_PLAYLIST, std::ios::binary | std::ios::ate);
  const auto bytes = static_cast<std::int64_t>(file.tellg());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * bytes);
  state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}

void BM_GetlineReader(benchmark::State& state) {
  for (auto _ : state) {
    std::ifstream in(AWC_LARGE_PLAYLIST, std::ios::binary);
    std::size_t bytes = 0;
    for (std::string line; std::getline(in, line);) bytes += line.size();
    benchmark::DoNotOptimize(bytes);
  }
  SetMegabytes(state);
}

void BM_ReadLoop(benchmark::State& state) {
  std::vector<char> chunk(256 * 1024);
  for (auto _ : state) {
    std::FILE* in = std::fopen(AWC_LARGE_PLAYLIST, "rb");
    std::size_t lines = 0;
    for (std::size_t got; (got = std::fread(chunk.data(), 1, chunk.size(), in)) > 0;) {
      for (const char* at = chunk.data();
           (at = static_cast<const char*>(
                std::memchr(at, '\n', static_cast<std::size_t>(chunk.data() + got - at))));) {
        ++lines;
        ++at;
      }
    }
    std::fclose(in);
    benchmark::DoNotOptimize(lines);
  }
  SetMegabytes(state);
}

void BM_LoadPlaylist(benchmark::State& state) {
  for (auto _ : state) {
    const awc::playlists::PlaylistResult read = awc::playlists::LoadPlaylistFile(AWC_LARGE_PLAYLIST);
    if (read.playlist.EntryCount() != kChannels) state.SkipWithError(read.message.c_str());
    benchmark::DoNotOptimize(read.playlist.EntryCount());
  }
  SetMegabytes(state);
}

BENCHMARK(BM_GetlineReader)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPlaylist)->Unit(benchmark::kMillisecond);

// The resident memory the loaded playlist holds, and the most the load took on the way; the peak
// is reset first (Linux's clear_refs), so that it is the load's own.
void PrintResidentMemory() {
  const double before = StatusMiB("VmRSS");
  std::ofstream("/proc/self/clear_refs") << "5";
  double held = 0;
  std::size_t entries = 0;
  {
    const awc::playlists::PlaylistResult read = awc::playlists::LoadPlaylistFile(AWC_LARGE_PLAYLIST);
    entries = read.playlist.EntryCount();
    held = StatusMiB("VmRSS") - before;
  }
  const double peak = StatusMiB("VmHWM") - before;
  std::printf(
      "resident memory of %zu channels in 2,000 groups: %.1f MiB more while loaded, %.1f MiB more at "
      "the peak of the load (goal: at most %.0f MiB)\n\n",
      entries, held, peak, kMemoryGoalMiB);
}

}  // namespace

int main(int argc, char** argv) {
  PrintResidentMemory();
  return RunBenchmarksWithRatios(argc, argv,
                                 {{"BM_LoadPlaylist", "BM_GetlineReader", "at most 3x"},
                                  {"BM_LoadPlaylist", "BM_ReadLoop", "none; the bare reading's share"}});
}
