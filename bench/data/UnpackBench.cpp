// Inflate + Descramble of packed catalogs of 1 to 50 MB against bare zlib inflate of the same bytes:
// into a text of the caller's own (as the service check reads its reply), and into Buffer itself
// (as the program reads its catalogs).
// The baseline inflates into an output allocated at the known size but not filled, inside the
// timing, so both sides pay for fresh output pages alike. The measured side's copy of its input
// into the transfer's Buffer is timed with it: the program too has to bring its packed bytes into
// Buffer (from the resource, or from the service's reply) before it inflates them.
// Large blocks always come fresh from the system, as they do for the program's one unpack of each
// catalog at start; otherwise the allocator would hand the baseline's same-sized buffer back warm
// while the measured side's differently sized ones fault in anew each time.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <zlib.h>

#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchRatio.h"
#include "awc_build_config.h"
#include "data/TVPackUnit.h"
#include "data/TVTransferUnit.h"

namespace {

constexpr std::size_t kMegabyte = 1000 * 1000;
const std::vector<long> kPackedMegabytes = {1, 2, 5, 10, 20, 34, 50};

struct Packed {
  std::string bytes;
  std::size_t unpackedSize = 0;
};

// Station records with varied names and numbers, in groups, until the text holds `bytes`.
std::string CatalogText(std::size_t bytes) {
  std::mt19937 random(7);
  const char* words[] = {"Radio", "FM", "Jazz", "Rock", "Classic", "News", "Talk", "Dance", "Hits", "Lounge"};
  std::string text;
  text.reserve(bytes + 4096);
  for (int group = 0; text.size() < bytes; ++group) {
    text += "___begin_" + std::to_string(group) + "\r\n";
    for (int pair = 0; pair < 6; ++pair) {
      text += std::to_string(pair) + "\r\n" + words[random() % 10] + " " + words[random() % 10] + " " +
              std::to_string(random() % 1000000) + " http://10." + std::to_string(random() % 256) + "." +
              std::to_string(random() % 256) + ":" + std::to_string(8000 + random() % 1000) + "/\r\n";
    }
    text += "___end\r\n";
  }
  return text;
}

Packed Pack(const std::string& text) { return {TVPack::Pack(text, awc::build::kKeyPhrase), text.size()}; }

// The scrambled, compressed catalog whose packed form is about `megabytes` MB: the text's length is
// scaled by the compression ratio of a 1 MB sample.
const Packed& PackedCatalog(long megabytes) {
  static std::map<long, Packed> cache;
  static const double ratio = [] {
    const std::string sample = CatalogText(kMegabyte);
    return static_cast<double>(sample.size()) / static_cast<double>(Pack(sample).bytes.size());
  }();
  auto found = cache.find(megabytes);
  if (found == cache.end()) {
    const auto textBytes = static_cast<std::size_t>(static_cast<double>(megabytes * kMegabyte) * ratio);
    found = cache.emplace(megabytes, Pack(CatalogText(textBytes))).first;
  }
  return found->second;
}

void SetSizeCounters(benchmark::State& state, const Packed& packed) {
  state.counters["packed_MB"] = static_cast<double>(packed.bytes.size()) / 1e6;
  state.counters["unpacked_MB"] = static_cast<double>(packed.unpackedSize) / 1e6;
}

void BM_BareInflate(benchmark::State& state) {
  const Packed& packed = PackedCatalog(state.range(0));
  for (auto _ : state) {
    const auto out = std::make_unique_for_overwrite<Bytef[]>(packed.unpackedSize);
    uLongf size = packed.unpackedSize;
    if (uncompress(out.get(), &size, reinterpret_cast<const Bytef*>(packed.bytes.data()), packed.bytes.size()) !=
        Z_OK)
      state.SkipWithError("uncompress failed");
    benchmark::DoNotOptimize(out.get());
  }
  SetSizeCounters(state, packed);
}

// Inflates and descrambles one catalog per round. In place, as the program unpacks its
// catalogs, Buffer itself receives the text and no copy is made; otherwise a separate text does.
void TimeInflateDescramble(benchmark::State& state, bool inPlace) {
  const Packed& packed = PackedCatalog(state.range(0));
  for (auto _ : state) {
    TVTransfer transfer;
    transfer.Buffer = packed.bytes;
    std::string separate;
    std::string& text = inPlace ? transfer.Buffer : separate;
    transfer.Inflate();
    transfer.Descramble(awc::build::kKeyPhrase, text);
    benchmark::DoNotOptimize(text.data());
    if (text.size() != packed.unpackedSize) state.SkipWithError("unpacked to the wrong size");
  }
  SetSizeCounters(state, packed);
}

void BM_InflateDescramble(benchmark::State& state) { TimeInflateDescramble(state, false); }
void BM_InflateDescrambleInPlace(benchmark::State& state) { TimeInflateDescramble(state, true); }

void PackedSizes(benchmark::internal::Benchmark* bench) {
  for (const long megabytes : kPackedMegabytes) bench->Arg(megabytes);
  bench->ArgName("packed_MB")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_BareInflate)->Apply(PackedSizes);
BENCHMARK(BM_InflateDescramble)->Apply(PackedSizes);
BENCHMARK(BM_InflateDescrambleInPlace)->Apply(PackedSizes);

}  // namespace

int main(int argc, char** argv) {
  mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
  std::vector<BenchRatio> ratios;
  for (const long megabytes : kPackedMegabytes) {
    const std::string size = "/packed_MB:" + std::to_string(megabytes);
    ratios.push_back({"BM_InflateDescramble" + size, "BM_BareInflate" + size, "<= 1.3"});
    ratios.push_back({"BM_InflateDescrambleInPlace" + size, "BM_BareInflate" + size, "<= 1.3"});
  }
  return RunBenchmarksWithRatios(argc, argv, ratios);
}
