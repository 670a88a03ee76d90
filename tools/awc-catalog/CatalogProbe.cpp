/*
 * Connects to the addresses of a catalog, reads a small sample of each answer and judges whether
 * it is content of the expected kind. ProbeTargets flattens the catalog into a list,
 * ProbeAddresses makes one result per target for ProbeRunner to fill in, and FormatProbeReport
 * prints them. Inside the runner a probe moves from waiting to running, its callbacks collect
 * headers and body, and Judge sets the verdict once curl reports the transfer done. The calling
 * thread drives all transfers through curl's multi interface.
 */
#include "tools/awc-catalog/CatalogProbe.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <deque>
#include <map>
#include <memory>

#include "catalog/HttpUrl.h"

namespace awc::catalog {
namespace {

std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Trim(const std::string& text) {
  const auto begin = text.find_first_not_of(" \t\r\n");
  // Blank text ends here, so the search from the end below is sure to find a character.
  if (begin == std::string::npos) return {};
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// The state of one running probe. Both callbacks run on the calling thread, inside
// curl_multi_perform.
struct Probe {
  // Points into the results vector, which must not grow while the runner works.
  ProbeResult* result = nullptr;
  std::string host_key;
  std::size_t sample_bytes = 0;
  std::string body;
  // Tells Judge that the transfer broke off because OnBody had enough bytes, not because the
  // server failed.
  bool sampled = false;
  char error[CURL_ERROR_SIZE] = {};
  // Declared last so that it is destroyed first, while the error buffer and the Probe that curl
  // holds pointers to still exist.
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> easy{nullptr, curl_easy_cleanup};
};

// Header lines, one per call; a status line starts the headers of a new answer (after a redirect).
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto& probe = *static_cast<Probe*>(user);
  const std::string line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0 || line.rfind("ICY ", 0) == 0) {
    // What was gathered so far belongs to an earlier answer; without the reset a redirect's
    // content type could be credited to the final one.
    probe.result->content_type.clear();
    probe.result->icy_name.clear();
    probe.result->icy_bitrate.clear();
    probe.body.clear();
    return size * count;
  }
  const auto colon = line.find(':');
  // Lines without a colon, such as the blank one ending the headers, still report their full
  // length, because any other return value makes curl abort the transfer.
  if (colon == std::string::npos) return size * count;
  const std::string name = LowerAscii(Trim(line.substr(0, colon)));
  const std::string value = Trim(line.substr(colon + 1));
  if (name == "content-type") probe.result->content_type = value;
  if (name == "icy-name") probe.result->icy_name = value;
  if (name == "icy-br") probe.result->icy_bitrate = value;
  return size * count;
}

// Keeps the first sample_bytes of the body, then hangs up by refusing the rest.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto& probe = *static_cast<Probe*>(user);
  // The min keeps the unsigned subtraction from wrapping. With a limit of 4096, 3000 bytes held
  // and 2000 arriving, room is 1096; the sample is then full and the return of 0 ends the
  // transfer.
  const size_t room = probe.sample_bytes - std::min(probe.sample_bytes, probe.body.size());
  probe.body.append(data, std::min(room, size * count));
  probe.sampled = probe.body.size() >= probe.sample_bytes;
  return probe.sampled ? 0 : size * count;
}

// The sniffed bytes decide, and the declared type counts only when they are Unknown. An HTML page
// sent as audio/mpeg therefore fails for radio, while unrecognized bytes sent as Audio/AACP pass.
bool PlaysAs(AddressKind kind, ContentKind looks, const std::string& content_type) {
  const std::string type = LowerAscii(content_type);
  switch (kind) {
    case AddressKind::Radio:
      return looks == ContentKind::Audio || looks == ContentKind::Playlist || looks == ContentKind::Hls ||
             (looks == ContentKind::Unknown && type.rfind("audio/", 0) == 0);
    case AddressKind::Tv:
      return looks == ContentKind::Playlist || looks == ContentKind::Hls || looks == ContentKind::Video ||
             (looks == ContentKind::Unknown && type.rfind("video/", 0) == 0);
    case AddressKind::Trailer:
      return looks == ContentKind::Video || (looks == ContentKind::Unknown && type.rfind("video/", 0) == 0);
  }
  return false;
}

// The wording has to follow the kinds PlaysAs accepts, since Judge puts it into the reason when
// that test fails.
const char* ExpectedContent(AddressKind kind) {
  switch (kind) {
    case AddressKind::Radio:
      return "audio, a playlist or HLS";
    case AddressKind::Tv:
      return "a playlist, HLS or video";
    case AddressKind::Trailer:
      break;
  }
  return "video";
}

void Judge(Probe& probe, CURLcode code) {
  ProbeResult& result = *probe.result;
  curl_easy_getinfo(probe.easy.get(), CURLINFO_RESPONSE_CODE, &result.status);
  // curl does not fill the buffer for every failure, so the general text for the code stands in
  // when it is empty.
  const std::string error = probe.error[0] ? probe.error : curl_easy_strerror(code);
  result.looks = SniffContent(probe.body);
  // The order of the tests matters: without a status there is only curl's error to report, and a
  // bad status outweighs whatever the body holds. A failed transfer still goes on to the content
  // test if the sample was filled, or if time ran out with some bytes read, as happens with a slow
  // endless stream.
  if (result.status == 0) {
    result.verdict = ProbeVerdict::Dead;
    result.reason = error;
  } else if (result.status < 200 || result.status > 299) {
    result.verdict = ProbeVerdict::Dead;
    result.reason = "HTTP status " + std::to_string(result.status);
  } else if (code != CURLE_OK && !probe.sampled &&
             !(code == CURLE_OPERATION_TIMEDOUT && !probe.body.empty())) {
    result.verdict = ProbeVerdict::Doubtful;
    result.reason = error;
  } else if (!PlaysAs(result.target.kind, result.looks, result.content_type)) {
    result.verdict = ProbeVerdict::Doubtful;
    result.reason = std::string("answers with ") + ContentKindName(result.looks) + " instead of " +
                    ExpectedContent(result.target.kind);
  } else {
    result.verdict = ProbeVerdict::Live;
  }
}

// Runs the probes, starting a waiting one whenever the total and its host's limit allow.
class ProbeRunner {
 public:
  ProbeRunner(std::vector<ProbeResult>& results, const ProbeOptions& options)
      : results_(results), options_(options), multi_(curl_multi_init(), curl_multi_cleanup) {
    // Shoutcast servers may answer with this line instead of an HTTP status line; the alias makes
    // curl take it as a 200 answer. curl does not copy the list, so it must outlive the transfers.
    aliases_.reset(curl_slist_append(nullptr, "ICY 200 OK"));
  }

  void Run() {
    for (auto& result : results_) {
      const auto url = ParseHttpUrl(result.target.url);
      if (!url) {
        // The verdict keeps its default, Dead, and the status stays 0, since no probe is queued.
        result.reason = "not a well-formed http or https URL";
        continue;
      }
      auto probe = std::make_unique<Probe>();
      probe->result = &result;
      // The port is part of the key, so two ports of one host have separate limits. A redirect to
      // another host is not counted there.
      probe->host_key = url->host + ":" + std::to_string(url->port);
      probe->sample_bytes = options_.sample_bytes;
      waiting_.push_back(std::move(probe));
    }
    while (!waiting_.empty() || !running_.empty()) {
      StartWhatFits();
      int active = 0;
      curl_multi_perform(multi_.get(), &active);
      Collect();
      // Waits up to 100 ms for network activity instead of spinning; with nothing running the loop
      // goes straight on to start more or to end.
      if (!running_.empty()) curl_multi_poll(multi_.get(), nullptr, 0, 100, nullptr);
    }
  }

 private:
  void StartWhatFits() {
    for (auto it = waiting_.begin();
         it != waiting_.end() && running_.size() < Limit(options_.max_parallel);) {
      auto& probe = *it;
      // A probe whose host is full is passed over, not waited for. With two per host and a, a, a,
      // b waiting, both first a and b start, and the third a stays queued until Collect frees a
      // place.
      if (per_host_[probe->host_key] >= Limit(options_.max_per_host)) {
        ++it;
        continue;
      }
      Start(*probe);
      ++per_host_[probe->host_key];
      // Moving the pointer leaves the Probe itself at the address that Start has handed to curl.
      running_.push_back(std::move(probe));
      it = waiting_.erase(it);
    }
  }

  // Raises zero and negative limits to 1; with a limit of 0 nothing would ever start and Run would
  // loop forever.
  static std::size_t Limit(int limit) { return static_cast<std::size_t>(std::max(1, limit)); }

  void Start(Probe& probe) {
    probe.easy.reset(curl_easy_init());
    CURL* easy = probe.easy.get();
    curl_easy_setopt(easy, CURLOPT_URL, probe.result->target.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
    // Keeps curl from using signals for its time-outs, which would affect the whole process.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connect_timeout_ms));
    // Covers the whole transfer, so it also ends a stream too slow to fill the sample.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(options_.timeout_ms));
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "awc-catalog probe");
    curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, aliases_.get());
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &probe);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &probe);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, probe.error);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &probe);
    curl_multi_add_handle(multi_.get(), easy);
  }

  void Collect() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
      if (message->msg != CURLMSG_DONE) continue;
      const auto it = std::find_if(running_.begin(), running_.end(), [&](const auto& probe) {
        return probe->easy.get() == message->easy_handle;
      });
      Probe& probe = **it;
      // Copied before the handle is removed, because the message does not survive
      // curl_multi_remove_handle.
      const CURLcode code = message->data.result;
      curl_multi_remove_handle(multi_.get(), probe.easy.get());
      Judge(probe, code);
      --per_host_[probe.host_key];
      // Destroys the probe and its easy handle, so it must come after the last use of probe and
      // after the handle has left the multi handle.
      running_.erase(it);
    }
  }

  std::vector<ProbeResult>& results_;
  const ProbeOptions& options_;
  std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi_;
  std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> aliases_{nullptr, curl_slist_free_all};
  std::deque<std::unique_ptr<Probe>> waiting_;
  std::vector<std::unique_ptr<Probe>> running_;
  std::map<std::string, std::size_t> per_host_;
};

}  // namespace

std::vector<ProbeTarget> ProbeTargets(const Catalog& catalog) {
  std::vector<ProbeTarget> targets;
  for (const auto& station : catalog.radio_stations) {
    targets.push_back({AddressKind::Radio, station.station, station.url, station.where});
  }
  for (const auto& channel : catalog.tv_channels) {
    targets.push_back({AddressKind::Tv, channel.station, channel.url, channel.where});
  }
  for (const auto& trailer : catalog.trailers) {
    for (const auto& file : trailer.files) {
      // Each file is its own target, so a trailer Dawn with files 480p and 720p is listed as "Dawn
      // (480p)" and "Dawn (720p)".
      targets.push_back({AddressKind::Trailer, trailer.title + " (" + file.res + ")", file.url, file.where});
    }
  }
  return targets;
}

std::vector<ProbeResult> ProbeAddresses(const std::vector<ProbeTarget>& targets,
                                        const ProbeOptions& options) {
  curl_global_init(CURL_GLOBAL_DEFAULT);
  // Filled completely before the runner starts, because the probes keep pointers to its elements.
  std::vector<ProbeResult> results;
  for (const auto& target : targets) {
    ProbeResult result;
    result.target = target;
    results.push_back(std::move(result));
  }
  // The temporary runner is destroyed at the end of this statement, which releases its curl
  // handles before the global cleanup.
  ProbeRunner(results, options).Run();
  curl_global_cleanup();
  return results;
}

const char* AddressKindName(AddressKind kind) {
  switch (kind) {
    case AddressKind::Radio:
      return "radio";
    case AddressKind::Tv:
      return "tv";
    case AddressKind::Trailer:
      break;
  }
  return "trailer";
}

const char* ProbeVerdictName(ProbeVerdict verdict) {
  switch (verdict) {
    case ProbeVerdict::Live:
      return "live";
    case ProbeVerdict::Dead:
      return "dead";
    case ProbeVerdict::Doubtful:
      break;
  }
  return "doubtful";
}

std::string FormatProbeReport(const std::vector<ProbeResult>& results) {
  std::string report = "verdict\tkind\tstatus\tcontent-type\ticy-name\ticy-br\tlooks\tname\turl\treason\n";
  // Indexed by the verdict's enum value, so the summary below relies on the order Live, Dead,
  // Doubtful.
  int counts[3] = {};
  for (const auto& r : results) {
    ++counts[static_cast<int>(r.verdict)];
    // The fields must stay in the order of the header line above.
    report += std::string(ProbeVerdictName(r.verdict)) + "\t" + AddressKindName(r.target.kind) + "\t" +
              std::to_string(r.status) + "\t" + r.content_type + "\t" + r.icy_name + "\t" + r.icy_bitrate +
              "\t" + ContentKindName(r.looks) + "\t" + r.target.name + "\t" + r.target.url + "\t" + r.reason +
              "\n";
  }
  report += "probed " + std::to_string(results.size()) + " addresses: " + std::to_string(counts[0]) +
            " live, " + std::to_string(counts[1]) + " dead, " + std::to_string(counts[2]) + " doubtful\n";
  return report;
}

}  // namespace awc::catalog
