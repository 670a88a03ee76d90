/*
 * Keeps logo files in one folder, finds them again by a hash of their address and deletes the
 * oldest when the folder outgrows its bound. No index is held in memory: the file name carries the
 * address's hash and the image type, and the modification time records the last use. Storing goes
 * through a temporary file and a rename, then runs the eviction. File system errors end as an
 * empty result or are passed over, not thrown.
 */
#include "stations/LogoCache.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <system_error>
#include <vector>

namespace awc::stations {
namespace fs = std::filesystem;
namespace {

// The extensions Find tries, in this order; a type that is missing here could be stored but never
// found.
constexpr std::array kImageTypes{ImageType::kPng, ImageType::kJpeg, ImageType::kGif, ImageType::kWebp,
                                 ImageType::kIco};

// Marks path as just used: the modification time is the order in which eviction goes.
void Touch(const fs::path& path) {
  // A failure is ignored: the file merely keeps its older time and is evicted sooner.
  std::error_code error;
  fs::last_write_time(path, fs::file_time_type::clock::now(), error);
}

// A name no other writer picks, even in another program sharing the folder.
fs::path TemporaryNameFor(const fs::path& file) {
  static thread_local std::mt19937_64 random{std::random_device{}()};
  // Holds ".part-" (6), 16 hex digits and the closing zero: 23 characters.
  char suffix[24];
  std::snprintf(suffix, sizeof suffix, ".part-%016llx", static_cast<unsigned long long>(random()));
  // Stays in the target's folder, so the rename does not cross file systems.
  return file.parent_path() / ("." + file.filename().string() + suffix);
}

bool WriteWhole(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closed before the check, because buffered bytes may fail to reach the file only now.
  out.close();
  return !out.fail();
}

struct CachedFile {
  fs::path path;
  fs::file_time_type last_used;
  std::uintmax_t bytes;
};

}  // namespace

fs::path DefaultLogoCacheFolder() {
  const char* cache_home = std::getenv("XDG_CACHE_HOME");
  fs::path base;
  if (cache_home && fs::path(cache_home).is_absolute()) {
    base = cache_home;
  } else if (const char* home = std::getenv("HOME"); home && *home) {
    base = fs::path(home) / ".cache";
  } else {
    // An empty folder turns the cache off: Find and Store then return std::nullopt.
    return {};
  }
  return base / "airwaveconsole" / "logos";
}

std::string LogoFileStem(std::string_view address) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (const char byte : address) {
    // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and change
    // the upper bits of the hash.
    hash ^= static_cast<unsigned char>(byte);
    hash *= 0x100000001b3ULL;
  }
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(hash));
  return digits;
}

LogoCache::LogoCache(fs::path folder, std::uintmax_t max_bytes)
    : folder_(std::move(folder)), max_bytes_(max_bytes) {}

std::optional<fs::path> LogoCache::Find(std::string_view address) const {
  if (folder_.empty()) return std::nullopt;
  const std::string stem = LogoFileStem(address);
  // The address does not tell the image type, so each known extension is tried.
  for (const ImageType type : kImageTypes) {
    fs::path file = folder_ / (stem + std::string(FileExtensionOf(type)));
    std::error_code error;
    if (fs::is_regular_file(file, error)) {
      Touch(file);
      return file;
    }
  }
  return std::nullopt;
}

std::optional<fs::path> LogoCache::Store(std::string_view address, std::string_view bytes,
                                         ImageType type) const {
  if (folder_.empty()) return std::nullopt;
  std::error_code error;
  fs::create_directories(folder_, error);
  if (error) return std::nullopt;
  const fs::path file = folder_ / (LogoFileStem(address) + std::string(FileExtensionOf(type)));
  const fs::path temporary = TemporaryNameFor(file);
  if (!WriteWhole(temporary, bytes)) {
    fs::remove(temporary, error);
    return std::nullopt;
  }
  // Replaces an earlier file of the same name in one step, so a reader sees the old logo or the
  // new one, never a part.
  fs::rename(temporary, file, error);
  if (error) {
    fs::remove(temporary, error);
    return std::nullopt;
  }
  Touch(file);
  EvictBeyondBound(file);
  return file;
}

// Counts kept in the total but never lists it for removal. With a bound of 100, an oldest file of
// 50, another of 40 and kept at 30, the total of 120 falls to 70 after the first removal and the
// loop stops.
void LogoCache::EvictBeyondBound(const fs::path& kept) const {
  std::vector<CachedFile> files;
  std::uintmax_t total = 0;
  std::error_code error;
  for (fs::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    std::error_code entry_error;
    if (!it->is_regular_file(entry_error)) continue;
    const std::uintmax_t bytes = it->file_size(entry_error);
    const fs::file_time_type last_used = it->last_write_time(entry_error);
    if (entry_error) continue;
    total += bytes;
    if (it->path() != kept) files.push_back({it->path(), last_used, bytes});
  }
  std::sort(files.begin(), files.end(),
            [](const CachedFile& a, const CachedFile& b) { return a.last_used < b.last_used; });
  for (const CachedFile& file : files) {
    if (total <= max_bytes_) break;
    // A file that could not be removed still counts, so the next oldest is tried.
    if (fs::remove(file.path, error)) total -= file.bytes;
  }
}

}  // namespace awc::stations
