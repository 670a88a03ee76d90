#include "platform/audio/HlsSource.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/audio/AudioTypes.h"
#include "platform/audio/Playlist.h"

namespace audio {
namespace {

// A live stream starts this many segments before the newest, which fills the buffer at once
// and still leaves the server room to publish the next one.
constexpr std::size_t kLiveStartSegments = 3;

std::string ContentTypeOf(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.size() > 13 && std::equal(line.begin(), line.begin() + 13, "content-type:", [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) == b;
        })) {
      std::string value = line.substr(13);
      value.erase(0, value.find_first_not_of(" \t"));
      return value;
    }
  }
  return "";
}

// What a segment holds: told by its name first, as servers often call segments
// application/octet-stream, else by the Content-Type it came with.
std::string ContentTypeForSegment(const std::string& type, const std::string& url) {
  const std::string path = url.substr(0, url.find_first_of("?#"));
  auto ends_with = [&](const char* suffix) { return path.ends_with(suffix); };
  if (ends_with(".ts")) return "video/mp2t";
  if (ends_with(".aac")) return "audio/aac";
  if (ends_with(".mp3")) return "audio/mpeg";
  if (ends_with(".mp4") || ends_with(".m4s") || ends_with(".m4a")) return "audio/mp4";
  return type;
}

}  // namespace

HlsSource::HlsSource(std::string address, std::string playlist, long timeout_ms, long retry_ms)
    : address_(std::move(address)),
      first_playlist_(std::move(playlist)),
      timeout_ms_(timeout_ms),
      retry_ms_(retry_ms) {}

void HlsSource::Start(Handlers handlers) {
  handlers_ = std::move(handlers);
  std::thread([self = shared_from_this()] { self->Run(); }).detach();
}

void HlsSource::Resume() {
  awc::MutexLock lock(mutex_);
  if (current_) current_->Resume();
}

void HlsSource::Abort() {
  awc::MutexLock lock(mutex_);
  aborted_ = true;
  if (current_) current_->Abort();
  changed_.notify_all();
}

bool HlsSource::Sleep(std::chrono::milliseconds time) {
  AWC_ASSERT_ON_THREAD(hls_thread_);
  const auto deadline = std::chrono::steady_clock::now() + time;
  awc::MutexLock lock(mutex_);
  while (!aborted_ && lock.WaitUntil(changed_, deadline)) {
  }
  return !aborted_;
}

int HlsSource::Fetch(const std::string& url, HttpConnection::BodyHandler body, std::string* content_type) {
  AWC_ASSERT_ON_THREAD(hls_thread_);
  auto connection = std::make_shared<HttpConnection>(url, timeout_ms_);
  // Set on the connection's thread.
  struct Outcome {
    awc::Mutex mutex;
    std::condition_variable changed;
    bool done AWC_GUARDED_BY(mutex) = false;
    int error AWC_GUARDED_BY(mutex) = 0;
  };
  auto outcome = std::make_shared<Outcome>();
  {
    awc::MutexLock lock(mutex_);
    if (aborted_) return BASS_ERROR_FILEOPEN;
    current_ = connection;
  }
  connection->Start({
      .response =
          [content_type](const std::vector<std::string>& lines, const std::string&) {
            if (content_type) *content_type = ContentTypeOf(lines);
            return true;
          },
      .body = std::move(body),
      .end =
          [outcome](int error) {
            awc::MutexLock lock(outcome->mutex);
            outcome->done = true;
            outcome->error = error;
            outcome->changed.notify_all();
          },
  });
  awc::MutexLock lock(outcome->mutex);
  while (!outcome->done) lock.Wait(outcome->changed);
  return outcome->error;
}

int HlsSource::FetchText(const std::string& url, std::string& text) {
  text.clear();
  return Fetch(
      url,
      [&text](const char* data, std::size_t size) {
        text.append(data, std::min(size, kMaxPlaylistBytes - std::min(kMaxPlaylistBytes, text.size())));
        return true;
      },
      nullptr);
}

int HlsSource::FetchSegment(const std::string& url) {
  std::string content_type;
  bool refused = false;
  int error = Fetch(
      url,
      [&](const char* data, std::size_t size) {
        if (!started_) {
          started_ = true;
          if (!handlers_.start(ContentTypeForSegment(content_type, url), kbps_)) {
            refused = true;
            Abort();
            return true;
          }
        }
        return handlers_.data(data, size);
      },
      &content_type);
  return refused ? BASS_ERROR_FILEOPEN : error;
}

void HlsSource::Run() {
  hls_thread_.Bind();
  std::string media_url = address_;
  std::string text = first_playlist_;
  int error = 0;
  const std::vector<HlsVariant> variants = HlsVariants(text, address_);
  if (!variants.empty()) {
    media_url = variants.front().url;
    kbps_ = variants.front().bandwidth / 1000;
    error = FetchText(media_url, text);
  }
  long long next_sequence = -1;
  std::string written_init;
  auto last_success = std::chrono::steady_clock::now();
  const auto give_up_after = std::chrono::milliseconds(std::max(retry_ms_, timeout_ms_));
  while (true) {
    HlsMediaPlaylist playlist = error ? HlsMediaPlaylist{} : ParseHlsMedia(text, media_url);
    std::size_t first = 0;
    if (next_sequence < 0 && !playlist.ended && playlist.segments.size() > kLiveStartSegments) {
      first = playlist.segments.size() - kLiveStartSegments;
    }
    for (std::size_t i = first; i < playlist.segments.size(); ++i) {
      const HlsSegment& segment = playlist.segments[i];
      if (segment.sequence < next_sequence) continue;
      if (!playlist.init_url.empty() && playlist.init_url != written_init) {
        if (FetchSegment(playlist.init_url) != 0) break;
        written_init = playlist.init_url;
      }
      // A segment that fails is skipped, as the live edge moves on without it.
      if (FetchSegment(segment.url) == 0) last_success = std::chrono::steady_clock::now();
      next_sequence = segment.sequence + 1;
    }
    {
      awc::MutexLock lock(mutex_);
      if (aborted_) break;
    }
    if (playlist.ended && !error) break;
    if (std::chrono::steady_clock::now() - last_success > give_up_after) {
      error = error ? error : BASS_ERROR_TIMEOUT;
      break;
    }
    // A live playlist gains a segment every target duration; look again at half of that.
    const double wait_seconds = std::clamp(playlist.target_duration / 2, 0.2, 5.0);
    if (!Sleep(std::chrono::milliseconds(static_cast<long>(wait_seconds * 1000)))) break;
    error = FetchText(media_url, text);
  }
  {
    awc::MutexLock lock(mutex_);
    current_.reset();
  }
  handlers_.end(error);
  handlers_ = {};  // the handlers may own what owns this source
}

}  // namespace audio
