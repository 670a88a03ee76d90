// The start of the player with 5,000 favourites: the store opened (with its quick_check and
// schema transaction) and the Radio tab's favourites read, against a baseline that reads the same
// rows with a bare sqlite3 SELECT on a fresh connection. The target for the start is 20 ms.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "bench/data/BenchRatio.h"
#include "stations/StationStore.h"

namespace {

using awc::stations::StationStore;
using awc::stations::StationTab;
using awc::stations::StoredStation;

constexpr int kFavourites = 5000;
constexpr double kTargetMilliseconds = 20;

// A store of kFavourites directory stations on the Radio tab, made once per run.
const std::string& StorePath() {
  static const std::string path = [] {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("awc-stations-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(folder);
    const std::string file = (folder / "stations.sqlite").string();
    StationStore store(file);
    for (int i = 0; i < kFavourites; ++i) {
      const std::string number = std::to_string(i);
      store.AddFavourite({StationTab::kRadio, "Station " + number + " FM",
                          "http://127.0.0.1:8000/live/" + number, "jazz,blues,news", 128,
                          "960e57c5-0601-11e8-ae97-" + std::to_string(100000000000 + i), true,
                          "https://logos.example/" + number + "/favicon.png"});
    }
    return file;
  }();
  return path;
}

void SetCounters(benchmark::State& state) {
  state.counters["rows"] = kFavourites;
  state.counters["target_ms"] = kTargetMilliseconds;
}

void BM_StartWithFavourites(benchmark::State& state) {
  for (auto _ : state) {
    StationStore store(StorePath());
    auto favourites = store.Favourites(StationTab::kRadio);
    if (favourites.value.size() != kFavourites) state.SkipWithError(favourites.error.c_str());
    benchmark::DoNotOptimize(favourites.value.data());
  }
  SetCounters(state);
}

void BM_FavouritesOfAnOpenStore(benchmark::State& state) {
  StationStore store(StorePath());
  for (auto _ : state) {
    auto favourites = store.Favourites(StationTab::kRadio);
    benchmark::DoNotOptimize(favourites.value.data());
  }
  SetCounters(state);
}

// The same rows and columns, each text copied out and each number read, with nothing of the store
// around them.
void BM_BareSelect(benchmark::State& state) {
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(StorePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT tab, station_key, name, stream_url, genre, bitrate_kbps, directory_id, listed,"
                       " favicon_url FROM favourite WHERE tab = 0 ORDER BY position",
                       -1, &select, nullptr);
    std::size_t bytes = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
      for (int column = 0; column < 9; ++column) {
        if (sqlite3_column_type(select, column) == SQLITE_INTEGER) {
          bytes += static_cast<std::size_t>(sqlite3_column_int64(select, column));
          continue;
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
        std::string copy(text, static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
        bytes += copy.size();
      }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(bytes);
  }
  SetCounters(state);
}

BENCHMARK(BM_StartWithFavourites)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FavouritesOfAnOpenStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSelect)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  StorePath();  // made before any timing
  const int result = RunBenchmarksWithRatios(
      argc, argv,
      {{"BM_StartWithFavourites", "BM_BareSelect", "none; the start itself: <= 20 ms (target_ms)"},
       {"BM_FavouritesOfAnOpenStore", "BM_BareSelect", "none; the list itself: <= 20 ms (target_ms)"}});
  std::filesystem::remove_all(std::filesystem::path(StorePath()).parent_path());
  return result;
}
