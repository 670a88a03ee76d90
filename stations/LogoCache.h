// The station logos kept on disk between runs: one file per logo address, named by a stable hash
// of the address, in a folder whose whole size is bounded. No Qt here.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "stations/LogoImage.h"

namespace awc::stations {

// 32 MiB: room for thousands of favicons, and too little to matter on any disk.
inline constexpr std::uintmax_t kDefaultLogoCacheBytes = std::uintmax_t{32} << 20;

// $XDG_CACHE_HOME/airwaveconsole/logos, or ~/.cache/airwaveconsole/logos when XDG_CACHE_HOME is
// unset or not absolute; an empty path when neither that nor HOME is known.
std::filesystem::path DefaultLogoCacheFolder();

// The name of address's file without its extension: the 64-bit FNV-1a hash of the address in 16
// hex digits. Unlike std::hash, it is the same in every build, so a cache outlives an upgrade.
std::string LogoFileStem(std::string_view address);

// Not thread-safe: one owner uses it (the logo fetcher's worker). Several programs may share the
// folder, since every file appears whole, by a rename.
class LogoCache {
 public:
  LogoCache(std::filesystem::path folder, std::uintmax_t max_bytes);

  // The file of address's logo, marked as just used; std::nullopt when none is kept.
  std::optional<std::filesystem::path> Find(std::string_view address) const;
  // Keeps bytes, a logo already checked, as address's logo: written under a temporary name and
  // renamed when whole, then the least recently used files go until the folder is within its
  // bound (never the one just kept). Its file, or std::nullopt when the folder cannot be written.
  std::optional<std::filesystem::path> Store(std::string_view address, std::string_view bytes,
                                             ImageType type) const;

  const std::filesystem::path& Folder() const { return folder_; }

 private:
  void EvictBeyondBound(const std::filesystem::path& kept) const;

  std::filesystem::path folder_;
  std::uintmax_t max_bytes_;
};

}  // namespace awc::stations
