// Inflate + Descramble of a 5 MB packed catalog against bare zlib inflate of the same bytes into
// a buffer of the known size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <random>
#include <string>

#include "BenchRatio.h"
#include "awc_build_config.h"
#include "data/TVTransferUnit.h"

namespace {

constexpr std::size_t kPackedBytes = 5 * 1000 * 1000;

struct Packed {
  std::string bytes;
  std::size_t unpackedSize = 0;
};

std::string Compress(const std::string& data) {
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
            data.size(), Z_DEFAULT_COMPRESSION);
  out.resize(size);
  return out;
}

// A catalog of station records with varied names and numbers, scrambled with the key phrase and
// compressed, grown until the packed form reaches 5 MB.
const Packed& PackedCatalog() {
  static const Packed packed = [] {
    std::mt19937 random(7);
    const char* words[] = {"Radio", "FM",   "Jazz",  "Rock", "Classic",
                           "News",  "Talk", "Dance", "Hits", "Lounge"};
    std::string text;
    Packed result;
    for (int group = 0;; ++group) {
      text += "___begin_" + std::to_string(group) + "\r\n";
      for (int pair = 0; pair < 6; ++pair) {
        text += std::to_string(pair) + "\r\n" + words[random() % 10] + " " + words[random() % 10] + " " +
                std::to_string(random() % 1000000) + " http://10." + std::to_string(random() % 256) + "." +
                std::to_string(random() % 256) + ":" + std::to_string(8000 + random() % 1000) + "/\r\n";
      }
      text += "___end\r\n";
      if (group % 2000 == 1999) {
        std::string scrambled;
        TVTransfer::XorWithKey(text, awc::build::kKeyPhrase, scrambled);
        result.bytes = Compress(scrambled);
        result.unpackedSize = text.size();
        if (result.bytes.size() >= kPackedBytes) return result;
      }
    }
  }();
  return packed;
}

void BM_BareInflate(benchmark::State& state) {
  const Packed& packed = PackedCatalog();
  for (auto _ : state) {
    std::string out(packed.unpackedSize, '\0');
    uLongf size = out.size();
    uncompress(reinterpret_cast<Bytef*>(out.data()), &size,
               reinterpret_cast<const Bytef*>(packed.bytes.data()), packed.bytes.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["packed_MB"] = static_cast<double>(packed.bytes.size()) / 1e6;
  state.counters["unpacked_MB"] = static_cast<double>(packed.unpackedSize) / 1e6;
}

void BM_InflateDescramble(benchmark::State& state) {
  const Packed& packed = PackedCatalog();
  for (auto _ : state) {
    state.PauseTiming();
    TVTransfer transfer;
    transfer.Buffer = packed.bytes;
    state.ResumeTiming();
    transfer.Inflate();
    std::string text;
    transfer.Descramble(awc::build::kKeyPhrase, text);
    benchmark::DoNotOptimize(text.data());
  }
  state.counters["packed_MB"] = static_cast<double>(packed.bytes.size()) / 1e6;
}

BENCHMARK(BM_BareInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InflateDescramble)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return RunBenchmarksWithRatios(argc, argv, {{"BM_InflateDescramble", "BM_BareInflate", "<= 1.3"}});
}
