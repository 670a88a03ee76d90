/*
 * Finds the directory's mirrors once and decides which one is asked first. The list is either a
 * single override or the result of an SRV lookup, with a built-in list behind it. InOrder() runs
 * the discovery on first use and then returns copies that start at first_; MarkAnswered() moves
 * first_, so later calls of every client sharing the object start with the mirror that last
 * answered.
 */
#include "stations/RadioBrowserMirrors.h"

#include <algorithm>
#include <cstdlib>

namespace awc::stations {
namespace {

// The mirrors known when this was written, for a network whose DNS does not answer SRV queries.
constexpr const char* kFallbackServers[] = {
    "https://de1.api.radio-browser.info", "https://de2.api.radio-browser.info",
    "https://fi1.api.radio-browser.info", "https://nl1.api.radio-browser.info",
    "https://at1.api.radio-browser.info"};

constexpr std::uint16_t kHttpsPort = 443;

std::string BaseUrl(const SrvTarget& target) {
  std::string host = target.host;
  // DNS names may end in a dot. A target "mirror." on port 8443 gives "mirror:8443"; ports 443 and
  // 0 add nothing.
  if (!host.empty() && host.back() == '.') host.pop_back();
  std::string url = "https://" + host;
  if (target.port != kHttpsPort && target.port != 0) url += ":" + std::to_string(target.port);
  return url;
}

}  // namespace

// The command line wins over the environment variable, and an empty value counts as not set in
// both.
std::optional<std::string> DirectoryOverride(const std::optional<std::string>& command_line_value) {
  if (command_line_value && !command_line_value->empty()) return command_line_value;
  const char* variable = std::getenv(kDirectoryVariable);
  if (variable && *variable) return std::string(variable);
  return std::nullopt;
}

std::vector<std::string> DiscoverRadioBrowserServers(SrvResolver& resolver, std::mt19937& random) {
  std::vector<std::string> servers;
  for (const SrvTarget& target : resolver.LookupSrv(kRadioBrowserSrvName)) {
    std::string url = BaseUrl(target);
    // A mirror listed twice would be tried twice within one call's deadline.
    if (std::find(servers.begin(), servers.end(), url) == servers.end()) servers.push_back(std::move(url));
  }
  if (servers.empty()) servers.assign(std::begin(kFallbackServers), std::end(kFallbackServers));
  std::shuffle(servers.begin(), servers.end(), random);
  return servers;
}

std::shared_ptr<RadioBrowserMirrors> RadioBrowserMirrors::ForRun(
    const std::optional<std::string>& override_url, std::shared_ptr<SrvResolver> resolver) {
  if (override_url)
    return std::make_shared<RadioBrowserMirrors>(
        [url = *override_url] { return std::vector<std::string>{url}; });
  // The lambda shares ownership of the resolver, because the lookup runs only at the first
  // InOrder().
  return std::make_shared<RadioBrowserMirrors>([resolver = std::move(resolver)] {
    std::mt19937 random{std::random_device{}()};
    return DiscoverRadioBrowserServers(*resolver, random);
  });
}

std::vector<std::string> RadioBrowserMirrors::InOrder() {
  awc::MutexLock lock(mutex_);
  // Discovery runs under the lock: a second caller waits for the one list instead of shuffling
  // a list of its own.
  if (!servers_) servers_ = discover_();
  std::vector<std::string> order;
  order.reserve(servers_->size());
  // With five servers and first_ at 3 the order is 3, 4, 0, 1, 2. An empty list skips the loop, so
  // the remainder is never taken by zero.
  for (std::size_t i = 0; i < servers_->size(); ++i)
    order.push_back((*servers_)[(first_ + i) % servers_->size()]);
  return order;
}

void RadioBrowserMirrors::MarkAnswered(const std::string& server) {
  awc::MutexLock lock(mutex_);
  if (!servers_) return;
  // A server that is not in the list leaves the order as it was.
  const auto it = std::find(servers_->begin(), servers_->end(), server);
  if (it != servers_->end()) first_ = static_cast<std::size_t>(it - servers_->begin());
}

}  // namespace awc::stations
