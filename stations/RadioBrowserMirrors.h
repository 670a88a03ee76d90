// The directory's servers (radio-browser mirrors) and which of them to ask first. The directory
// publishes its mirrors as the SRV records of kRadioBrowserSrvName; a fixed list serves when DNS
// gives none, and an address the user gives (AWC_DIRECTORY or --directory) replaces them all.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/ThreadSafety.h"
#include "stations/SrvResolver.h"

namespace awc::stations {

inline constexpr char kRadioBrowserSrvName[] = "_api._tcp.radio-browser.info";
// The environment variable that gives the directory's address.
inline constexpr char kDirectoryVariable[] = "AWC_DIRECTORY";

// The address the user asked for: the command line's value when given, else AWC_DIRECTORY when
// set and not empty, else none.
std::optional<std::string> DirectoryOverride(const std::optional<std::string>& command_line_value);

// The base addresses ("https://host[:port]") of the mirrors the SRV records name, without
// repeats, shuffled by random so that the users spread over the mirrors; the fixed list,
// shuffled, when the lookup gives nothing. Blocks for the DNS lookup.
std::vector<std::string> DiscoverRadioBrowserServers(SrvResolver& resolver, std::mt19937& random);

// The mirrors of one run, shared by every client of the directory; every member is safe to call
// from any thread. They are found once, on the first call of InOrder, on that caller's thread.
class RadioBrowserMirrors {
 public:
  // discover gives the servers in the order they are to be tried.
  explicit RadioBrowserMirrors(std::function<std::vector<std::string>()> discover)
      : discover_(std::move(discover)) {}
  // The mirrors of a run of the program: the override alone when there is one, else those that
  // DiscoverRadioBrowserServers finds through resolver.
  static std::shared_ptr<RadioBrowserMirrors> ForRun(const std::optional<std::string>& override_url,
                                                     std::shared_ptr<SrvResolver> resolver);

  // Every server, starting with the one that answered last, then the others in their order.
  std::vector<std::string> InOrder() AWC_EXCLUDES(mutex_);
  // Makes server the first of InOrder from now on.
  void MarkAnswered(const std::string& server) AWC_EXCLUDES(mutex_);

 private:
  std::function<std::vector<std::string>()> discover_;
  awc::Mutex mutex_;
  std::optional<std::vector<std::string>> servers_ AWC_GUARDED_BY(mutex_);
  std::size_t first_ AWC_GUARDED_BY(mutex_) = 0;
};

}  // namespace awc::stations
