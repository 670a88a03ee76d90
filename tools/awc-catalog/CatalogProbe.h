// Checks catalog addresses for real: connects, reads the first bytes and judges what answered.
#pragma once

#include <string>
#include <vector>

#include "catalog/CatalogModel.h"
#include "tools/awc-catalog/ContentSniffer.h"

namespace awc::catalog {

enum class AddressKind { Radio, Tv, Trailer };

struct ProbeTarget {
  AddressKind kind;
  std::string name;
  std::string url;
  Where where;
};

struct ProbeOptions {
  int connect_timeout_ms = 5000;
  // Bound of one probe from connecting to the last byte read.
  int timeout_ms = 10000;
  int max_parallel = 16;
  int max_per_host = 2;
  // How many bytes of the answer are read and judged before the probe hangs up.
  std::size_t sample_bytes = 4096;
};

enum class ProbeVerdict { Live, Dead, Doubtful };

struct ProbeResult {
  ProbeTarget target;
  ProbeVerdict verdict = ProbeVerdict::Dead;
  long status = 0;  // HTTP status of the final answer; 0 when none came
  std::string content_type;
  std::string icy_name;
  std::string icy_bitrate;
  ContentKind looks = ContentKind::Empty;
  // Why the probe is dead or doubtful; empty for a live one.
  std::string reason;
};

// Every stream and file address of the catalog: radio stations, TV channels, trailer files.
std::vector<ProbeTarget> ProbeTargets(const Catalog& catalog);

// Probes all targets concurrently, at most max_parallel at once and max_per_host per host; the
// results come in the order of targets. Live: a 2xx answer whose first bytes are what its kind
// plays (radio: audio or a playlist; TV: a playlist or video; trailer: video). Dead: no answer,
// a time-out before any byte, or a status outside 2xx. Doubtful: anything else.
std::vector<ProbeResult> ProbeAddresses(const std::vector<ProbeTarget>& targets, const ProbeOptions& options);

const char* AddressKindName(AddressKind kind);
const char* ProbeVerdictName(ProbeVerdict verdict);

// One tab-separated line per result under a header line, then the summary line
// "probed N addresses: L live, D dead, U doubtful".
std::string FormatProbeReport(const std::vector<ProbeResult>& results);

}  // namespace awc::catalog
