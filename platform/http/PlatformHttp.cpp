#include "platform/http/PlatformHttp.h"

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

void InitCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Transfer {
  CURL* curl;
  const std::function<bool(std::string_view)>* take;
  std::size_t taken = 0;
  std::size_t max_reply_bytes;  // 0: no limit
  Clock::duration read_timeout;
  const std::function<bool()>* cancelled;  // may be empty
  Clock::time_point last_activity = Clock::now();
  curl_off_t last_down = 0;
  curl_off_t last_up = 0;
};

// Runs on the calling thread, inside curl_easy_perform. Taking fewer bytes than offered makes
// libcurl abort the transfer, which is how a reply over the limit fails. The body of a reply
// that is not 2xx is passed over, not handed on: the exchange fails on its status afterwards.
std::size_t TakeReply(char* data, std::size_t size, std::size_t count, void* user) {
  auto& transfer = *static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  if (transfer.max_reply_bytes > 0 && bytes > transfer.max_reply_bytes - transfer.taken) return 0;
  transfer.taken += bytes;
  long status = 0;
  curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &status);
  if (status < 200 || status > 299) return bytes;
  return (*transfer.take)(std::string_view(data, bytes)) ? bytes : 0;
}

// Post's and Get's take: the whole body kept in reply.
std::function<bool(std::string_view)> AppendTo(std::string& reply) {
  return [&reply](std::string_view piece) {
    reply.append(piece);
    return true;
  };
}

// Runs on the calling thread, inside curl_easy_perform, at least about once a second. A transfer in
// which no byte has moved for the read time-out, or whose caller no longer wants it, is aborted.
int CheckReadTimeout(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto& transfer = *static_cast<Transfer*>(user);
  if (*transfer.cancelled && (*transfer.cancelled)()) return 1;
  const Clock::time_point now = Clock::now();
  if (down != transfer.last_down || up != transfer.last_up) {
    transfer.last_down = down;
    transfer.last_up = up;
    transfer.last_activity = now;
    return 0;
  }
  const bool limited = transfer.read_timeout > Clock::duration::zero();
  return limited && now - transfer.last_activity > transfer.read_timeout ? 1 : 0;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

}  // namespace

template <class Prepare>
bool HttpClient::Exchange(const std::string& url, const Take& take, Prepare prepare) const {
  InitCurlOnce();
  std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
  if (!curl) return false;
  CURL* h = curl.get();
  Transfer transfer{h, &take, 0, max_reply_bytes_, std::chrono::milliseconds(read_timeout_ms_), &cancelled_};
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
  if (!unix_socket_.empty()) curl_easy_setopt(h, CURLOPT_UNIX_SOCKET_PATH, unix_socket_.c_str());
  if (read_timeout_ms_ > 0)
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(read_timeout_ms_));
  if (deadline_ms_ > 0) curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(deadline_ms_));
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, CheckReadTimeout);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, TakeReply);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  prepare(h);

  if (curl_easy_perform(h) != CURLE_OK) return false;
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  return status >= 200 && status <= 299;
}

std::optional<std::string> HttpClient::Post(const std::string& url, const std::string& body,
                                            const std::string& content_type) const {
  const std::string content_type_header = "Content-Type: " + content_type;
  std::unique_ptr<curl_slist, HeaderListDeleter> headers(
      curl_slist_append(nullptr, content_type_header.c_str()));
  if (!headers) return std::nullopt;
  std::string reply;
  const bool done = Exchange(url, AppendTo(reply), [&](CURL* h) {
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(h, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
  });
  return done ? std::optional<std::string>(std::move(reply)) : std::nullopt;
}

std::optional<std::string> HttpClient::Get(const std::string& url) const {
  std::string reply;
  return GetStreamed(url, AppendTo(reply)) ? std::optional<std::string>(std::move(reply)) : std::nullopt;
}

bool HttpClient::GetStreamed(const std::string& url, const Take& take) const {
  return Exchange(url, take, [this](CURL* h) {
    curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    if (max_redirects_ > 0) {
      curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
      curl_easy_setopt(h, CURLOPT_MAXREDIRS, static_cast<long>(max_redirects_));
      curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    }
  });
}

}  // namespace platform
