#include "stations/SrvResolver.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <netinet/in.h>
#include <resolv.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace awc::stations {
namespace {

// Waits of one lookup: two tries of two seconds each, far below the default ten seconds, since
// the fallback list serves when DNS does not answer.
constexpr int kRetransmitSeconds = 2;
constexpr int kTries = 2;

// The SRV records of one answer; a record that does not read is skipped.
std::vector<SrvTarget> ReadSrvAnswer(const unsigned char* answer, int length) {
  std::vector<SrvTarget> targets;
  ns_msg message;
  if (ns_initparse(answer, length, &message) != 0) return targets;
  const int count = ns_msg_count(message, ns_s_an);
  for (int i = 0; i < count; ++i) {
    ns_rr record;
    if (ns_parserr(&message, ns_s_an, i, &record) != 0) continue;
    if (ns_rr_type(record) != ns_t_srv || ns_rr_rdlen(record) < 7) continue;
    const unsigned char* data = ns_rr_rdata(record);
    SrvTarget target;
    target.priority = ns_get16(data);
    target.weight = ns_get16(data + 2);
    target.port = ns_get16(data + 4);
    std::array<char, NS_MAXDNAME> host{};
    if (dn_expand(ns_msg_base(message), ns_msg_end(message), data + 6, host.data(),
                  static_cast<int>(host.size())) < 0)
      continue;
    target.host = host.data();
    if (!target.host.empty()) targets.push_back(std::move(target));
  }
  return targets;
}

}  // namespace

std::vector<SrvTarget> LibresolvSrvResolver::LookupSrv(const std::string& name) {
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (res_ninit(&state) != 0) return {};
  state.retrans = kRetransmitSeconds;
  state.retry = kTries;
  if (name_server_) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(name_server_->port);
    if (inet_pton(AF_INET, name_server_->ipv4.c_str(), &address.sin_addr) != 1) {
      res_nclose(&state);
      return {};
    }
    state.nsaddr_list[0] = address;
    state.nscount = 1;
  }
  std::array<unsigned char, NS_PACKETSZ * 4> answer{};
  const int length =
      res_nquery(&state, name.c_str(), ns_c_in, ns_t_srv, answer.data(), static_cast<int>(answer.size()));
  res_nclose(&state);
  // A longer answer than the buffer reports its whole length; the part that arrived is read.
  return length > 0 ? ReadSrvAnswer(answer.data(), std::min(length, static_cast<int>(answer.size())))
                    : std::vector<SrvTarget>{};
}

}  // namespace awc::stations
