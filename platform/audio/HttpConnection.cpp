#include "platform/audio/HttpConnection.h"

#include <curl/curl.h>

#include <algorithm>
#include <string>
#include <thread>

#include "platform/audio/AudioTypes.h"
#include "platform/audio/ResponseHeaders.h"

namespace audio {
namespace {

constexpr const char* kUserAgent = "AirwaveConsole-Audio/2.3";

int ErrorFromCurl(CURLcode code) {
  switch (code) {
    case CURLE_OK:
      return 0;
    case CURLE_OPERATION_TIMEDOUT:
      return BASS_ERROR_TIMEOUT;
    default:
      return BASS_ERROR_FILEOPEN;
  }
}

std::string CauseFromCurl(CURLcode code, CURL* easy) {
  switch (code) {
    case CURLE_OK:
      return {};
    case CURLE_HTTP_RETURNED_ERROR: {
      long status = 0;
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
      return "HTTP status " + std::to_string(status);
    }
    case CURLE_TOO_MANY_REDIRECTS:
      return "too many redirects";
    // A server that says nothing, or closes the connection without a word.
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_GOT_NOTHING:
      return "no answer";
    default:
      return "no connection";
  }
}

}  // namespace

HttpConnection::HttpConnection(std::string url, long timeout_ms)
    : url_(std::move(url)),
      timeout_ms_(timeout_ms),
      connect_timeout_ms_(timeout_ms),
      multi_(curl_multi_init()) {}

HttpConnection::~HttpConnection() { curl_multi_cleanup(static_cast<CURLM*>(multi_)); }

void HttpConnection::Start(Handlers handlers) {
  handlers_ = std::move(handlers);
  std::thread([self = shared_from_this()] { self->Run(); }).detach();
}

void HttpConnection::Resume() {
  resume_ = true;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpConnection::Abort() {
  abort_ = true;
  curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void HttpConnection::Run() {
  network_thread_.Bind();
  CURLM* multi = static_cast<CURLM*>(multi_);
  CURL* easy = curl_easy_init();
  easy_ = easy;
  curl_slist* request_headers = curl_slist_append(nullptr, "Icy-MetaData: 1");
  curl_slist* aliases = curl_slist_append(nullptr, "ICY 200 OK");
  // A stall is a rate below one byte per second for the whole time-out. libcurl averages the rate
  // over its last five seconds, so a stall right after a burst shows up to five seconds later.
  long stall_seconds = std::max(1L, (timeout_ms_ + 999) / 1000);

  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  // Station addresses come from outside: only http and https, also after a redirect, so that a
  // stream can never read a local file or speak another protocol.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, connect_timeout_ms_);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, stall_seconds);
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, request_headers);
  curl_easy_setopt(easy, CURLOPT_HTTP200ALIASES, aliases);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpConnection::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpConnection::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_multi_add_handle(multi, easy);

  CURLcode result = CURLE_OK;
  int running = 1;
  const auto stall_limit = std::chrono::milliseconds(timeout_ms_);
  const int poll_ms = static_cast<int>(std::clamp(timeout_ms_ / 4, 10L, 250L));
  last_data_ = std::chrono::steady_clock::now();
  while (!abort_ && running) {
    if (resume_.exchange(false)) {
      paused_ = false;
      last_data_ = std::chrono::steady_clock::now();
      curl_easy_pause(easy, CURLPAUSE_CONT);
    }
    // libcurl's own low-speed check averages over seconds; a silent server must end sooner.
    if (!paused_ && std::chrono::steady_clock::now() - last_data_ > stall_limit) {
      result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    if (curl_multi_perform(multi, &running) != CURLM_OK) {
      result = CURLE_FAILED_INIT;
      break;
    }
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
      if (message->msg == CURLMSG_DONE) result = message->data.result;
    }
    if (running && !abort_) curl_multi_poll(multi, nullptr, 0, poll_ms, nullptr);
  }

  curl_multi_remove_handle(multi, easy);
  if (!abort_) failure_cause_ = CauseFromCurl(result, easy);
  curl_easy_cleanup(easy);
  curl_slist_free_all(request_headers);
  curl_slist_free_all(aliases);
  easy_ = nullptr;
  int error = abort_ ? BASS_ERROR_FILEOPEN : ErrorFromCurl(result);
  if (!responded_ && error == 0) error = BASS_ERROR_FILEOPEN;
  handlers_.end(error);
  handlers_ = {};  // the handlers may own what owns this connection
}

// One header line per call. A new status line (after a redirect) starts a new
// list; the blank line ends a response.
std::size_t HttpConnection::OnHeader(char* data, std::size_t size, std::size_t count, void* self_ptr) {
  auto* self = static_cast<HttpConnection*>(self_ptr);
  AWC_ASSERT_ON_THREAD(self->network_thread_);
  std::size_t length = size * count;
  self->last_data_ = std::chrono::steady_clock::now();
  std::string line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  if (IsStatusLine(line)) self->lines_.clear();
  if (!line.empty()) {
    self->lines_.push_back(std::move(line));
    return length;
  }
  long status = 0;
  curl_easy_getinfo(static_cast<CURL*>(self->easy_), CURLINFO_RESPONSE_CODE, &status);
  if (status >= 200 && status < 300 && !self->responded_) {
    self->responded_ = true;
    // To the end of the TLS handshake where there is one, which is part of the connect phase.
    curl_off_t connect_us = 0;
    curl_off_t handshake_us = 0;
    curl_easy_getinfo(static_cast<CURL*>(self->easy_), CURLINFO_CONNECT_TIME_T, &connect_us);
    curl_easy_getinfo(static_cast<CURL*>(self->easy_), CURLINFO_APPCONNECT_TIME_T, &handshake_us);
    self->connect_ms_ = static_cast<long>(std::max(connect_us, handshake_us) / 1000);
    char* address = nullptr;
    curl_easy_getinfo(static_cast<CURL*>(self->easy_), CURLINFO_EFFECTIVE_URL, &address);
    if (!self->handlers_.response(self->lines_, address ? address : self->url_)) return 0;
  }
  return length;
}

std::size_t HttpConnection::OnBody(char* data, std::size_t size, std::size_t count, void* self_ptr) {
  auto* self = static_cast<HttpConnection*>(self_ptr);
  AWC_ASSERT_ON_THREAD(self->network_thread_);
  std::size_t length = size * count;
  if (!self->responded_) return 0;  // a body without a usable response
  self->last_data_ = std::chrono::steady_clock::now();
  if (!self->handlers_.body(data, length)) {
    self->paused_ = true;
    curl_easy_pause(static_cast<CURL*>(self->easy_), CURLPAUSE_RECV);
  }
  return length;
}

}  // namespace audio
