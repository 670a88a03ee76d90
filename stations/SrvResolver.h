// DNS SRV lookups behind a narrow seam, so that discovery can be tested without a name server.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace awc::stations {

struct SrvTarget {
  std::string host;
  std::uint16_t port = 0;
  std::uint16_t priority = 0;
  std::uint16_t weight = 0;
};

class SrvResolver {
 public:
  virtual ~SrvResolver() = default;
  // The targets of the SRV records of name, in the order the answer gives them; empty when the
  // name has none or the lookup fails. Blocks the calling thread for up to a few seconds.
  virtual std::vector<SrvTarget> LookupSrv(const std::string& name) = 0;
};

// An IPv4 name server to ask instead of those of /etc/resolv.conf.
struct NameServer {
  std::string ipv4;
  std::uint16_t port = 53;
};

// Asks the system's name servers, or the one given, through libresolv. Each lookup has a
// resolver state of its own, so lookups on several threads at once are safe.
class LibresolvSrvResolver : public SrvResolver {
 public:
  LibresolvSrvResolver() = default;
  explicit LibresolvSrvResolver(NameServer name_server) : name_server_(std::move(name_server)) {}

  std::vector<SrvTarget> LookupSrv(const std::string& name) override;

 private:
  std::optional<NameServer> name_server_;
};

}  // namespace awc::stations
