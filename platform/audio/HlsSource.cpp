#include "platform/audio/HlsSource.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "platform/audio/Aes128Cbc.h"
#include "platform/audio/AudioTypes.h"
#include "platform/audio/HlsVariantChoice.h"

namespace audio {
namespace {

// A live stream starts this many segments before the newest, which fills the buffer at once
// and still leaves the server room to publish the next one.
constexpr std::size_t kLiveStartSegments = 3;
// A segment is held whole before it is handed on; an audio segment is far smaller (ten seconds
// at 320 kbit/s are 400 KB), and what is longer is cut there.
constexpr std::size_t kMaxSegmentBytes = 16 * 1024 * 1024;
constexpr std::size_t kAesKeyBytes = 16;
// A live media playlist that has not changed for this many target durations has stopped: its
// server adds a segment every target duration, and may take up to three to publish one (RFC
// 8216, 6.3.4).
constexpr double kStaleTargetDurations = 3;

// The size test keeps std::equal inside the line and passes over a header with nothing after the
// colon; of several matching lines the first wins.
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
  // Without this cut a name such as seg7.ts?id=1 would not end in .ts. The tests are
  // case-sensitive, so seg7.TS falls through to type.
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
  room_ = true;
  changed_.notify_all();
}

void HlsSource::Abort() {
  awc::MutexLock lock(mutex_);
  aborted_ = true;
  if (current_) current_->Abort();
  changed_.notify_all();
}

void HlsSource::Rejoin() {
  awc::MutexLock lock(mutex_);
  rejoin_ = true;
}

bool HlsSource::Sleep(std::chrono::milliseconds time) {
  AWC_ASSERT_ON_THREAD(hls_thread_);
  const auto deadline = std::chrono::steady_clock::now() + time;
  awc::MutexLock lock(mutex_);
  while (!aborted_ && lock.WaitUntil(changed_, deadline)) {
  }
  return !aborted_;
}

int HlsSource::Fetch(const std::string& url, std::size_t most, std::string& bytes,
                     std::string* content_type) {
  AWC_ASSERT_ON_THREAD(hls_thread_);
  bytes.clear();
  auto connection = std::make_shared<HttpConnection>(url, timeout_ms_);
  // Set on the connection's thread, which the HLS thread waits for; the body and the
  // Content-Type are written there too, before the end that this thread waits for.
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
      .body =
          [&bytes, most](const char* data, std::size_t size) {
            bytes.append(data, std::min(size, most - std::min(most, bytes.size())));
            return true;
          },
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

int HlsSource::FetchPlaylist(const std::string& url, std::string& text) {
  // One byte past the bound, to tell a longer answer from one that fits.
  const int error = Fetch(url, kMaxPlaylistBytes + 1, text, nullptr);
  return error == 0 && text.size() > kMaxPlaylistBytes ? BASS_ERROR_FILEFORM : error;
}

int HlsSource::FetchPlain(const std::string& url, const HlsKey& key, long long sequence, std::string& bytes,
                          std::string& content_type, double* seconds) {
  const auto start = std::chrono::steady_clock::now();
  const int error = Fetch(url, kMaxSegmentBytes, bytes, &content_type);
  if (seconds) *seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (error || key.method == HlsKey::Method::kNone) return error;
  auto known = keys_.find(key.url);
  if (known == keys_.end()) {
    std::string fetched;
    // One byte more than a key, to tell a longer answer from one.
    if (Fetch(key.url, kAesKeyBytes + 1, fetched, nullptr) != 0 || fetched.size() != kAesKeyBytes)
      return BASS_ERROR_FILEOPEN;
    known = keys_.emplace(key.url, fetched).first;
  }
  std::string iv = key.iv;
  if (iv.empty()) {
    iv.assign(kAesKeyBytes, '\0');
    for (std::size_t at = 0; at < sizeof sequence; ++at)
      iv[kAesKeyBytes - 1 - at] =
          static_cast<char>((static_cast<unsigned long long>(sequence) >> (8 * at)) & 0xFF);
  }
  std::optional<std::string> plain = DecryptAes128Cbc(bytes, known->second, iv);
  if (!plain) return BASS_ERROR_FILEFORM;
  bytes = std::move(*plain);
  return 0;
}

bool HlsSource::Deliver(const std::string& bytes, const std::string& content_type, bool fresh) {
  AWC_ASSERT_ON_THREAD(hls_thread_);
  // The type announced at the start was a guess from the segment's name.
  if (!delivered_) fresh = content_type != announced_type_;
  delivered_ = true;
  if (fresh) handlers_.seam(content_type);
  {
    awc::MutexLock lock(mutex_);
    room_ = false;
  }
  if (handlers_.data(bytes.data(), bytes.size())) return true;
  awc::MutexLock lock(mutex_);
  while (!aborted_ && !room_) lock.Wait(changed_);
  return !aborted_;
}

void HlsSource::Run() {
  hls_thread_.Bind();
  std::string media_url = address_;
  std::string text = first_playlist_;
  int error = 0;
  const std::vector<HlsVariant> variants = HlsVariants(text, address_);
  std::optional<HlsVariantChoice> choice;
  if (!variants.empty()) {
    std::vector<long> bandwidths;
    for (const HlsVariant& variant : variants) bandwidths.push_back(variant.bandwidth);
    choice.emplace(std::move(bandwidths));
    media_url = variants[choice->Current()].url;
    kbps_ = variants[choice->Current()].bandwidth / 1000;
    error = FetchPlaylist(media_url, text);
  }
  long long next_sequence = -1;
  std::string written_init;
  std::string bytes;
  std::string content_type;
  // The next segment handed on does not continue the last one: after a discontinuity, also when
  // the segment right after it failed, and after a switch of variant.
  bool seam_due = false;
  auto last_success = std::chrono::steady_clock::now();
  std::string last_text = text;
  auto last_change = last_success;
  const auto give_up_after = std::chrono::milliseconds(std::max(retry_ms_, timeout_ms_));
  bool ending = false;
  while (!ending) {
    // A playlist past the bound does not shrink on a reload.
    if (error == BASS_ERROR_FILEFORM) break;
    HlsMediaPlaylist playlist = error ? HlsMediaPlaylist{} : ParseHlsMedia(text, media_url);
    std::size_t first = 0;
    if (next_sequence < 0 && !playlist.ended && playlist.segments.size() > kLiveStartSegments) {
      first = playlist.segments.size() - kLiveStartSegments;
    }
    // The stream starts once there are segments to fetch, before the first has arrived, so that
    // segments that fail are told as a stall is, not as a connect that takes long.
    if (!started_ && first < playlist.segments.size() &&
        playlist.segments[first].key.method != HlsKey::Method::kUnsupported) {
      started_ = true;
      announced_type_ = ContentTypeForSegment("", playlist.segments[first].url);
      if (!handlers_.start(announced_type_, kbps_)) break;
    }
    bool switched = false;
    bool rejoining = false;
    for (std::size_t i = first; i < playlist.segments.size() && !ending && !switched; ++i) {
      {
        awc::MutexLock lock(mutex_);
        rejoining = std::exchange(rejoin_, false);
      }
      if (rejoining) {
        next_sequence = -1;
        seam_due = true;
        break;
      }
      const HlsSegment& segment = playlist.segments[i];
      // The variants of a stream number their segments alike, so that a switch goes on from the
      // same place.
      if (segment.sequence < next_sequence) continue;
      if (segment.key.method == HlsKey::Method::kUnsupported) {
        error = BASS_ERROR_FILEFORM;
        ending = true;
        break;
      }
      next_sequence = segment.sequence + 1;
      // The first segment played starts the stream, whatever came before it in the playlist.
      seam_due = (seam_due || segment.discontinuity) && delivered_;
      // After a seam the decoder starts afresh and needs the initialization again.
      if (seam_due) written_init.clear();
      if (!segment.init_url.empty() && segment.init_url != written_init) {
        if (FetchPlain(segment.init_url, segment.key, segment.sequence, bytes, content_type, nullptr) != 0)
          continue;
        if (!Deliver(bytes, ContentTypeForSegment(content_type, segment.init_url), seam_due)) ending = true;
        written_init = segment.init_url;
        seam_due = false;
      }
      // A segment that fails is skipped, as the live edge moves on without it.
      double seconds = 0;
      if (ending ||
          FetchPlain(segment.url, segment.key, segment.sequence, bytes, content_type, &seconds) != 0)
        continue;
      last_success = std::chrono::steady_clock::now();
      if (!Deliver(bytes, ContentTypeForSegment(content_type, segment.url), seam_due)) ending = true;
      seam_due = false;
      if (choice) {
        const std::size_t before = choice->Current();
        const std::size_t now = choice->OnFetch(bytes.size(), seconds);
        if (now != before) {
          media_url = variants[now].url;
          switched = seam_due = true;
        }
      }
    }
    {
      awc::MutexLock lock(mutex_);
      if (aborted_) break;
    }
    if (ending || (playlist.ended && !error)) break;
    const auto now = std::chrono::steady_clock::now();
    if (!error && text != last_text) {
      last_text = text;
      last_change = now;
    }
    const auto stale_after = std::chrono::duration<double>(playlist.target_duration * kStaleTargetDurations);
    if (now - last_success > give_up_after ||
        (playlist.target_duration > 0 && now - last_change > stale_after)) {
      error = error ? error : BASS_ERROR_TIMEOUT;
      break;
    }
    // A live playlist gains a segment every target duration; look again at half of that. The
    // playlist of a variant just switched to, or of the live edge to rejoin, is read at once.
    const double wait_seconds = std::clamp(playlist.target_duration / 2, 0.2, 5.0);
    if (!switched && !rejoining && !Sleep(std::chrono::milliseconds(static_cast<long>(wait_seconds * 1000))))
      break;
    error = FetchPlaylist(media_url, text);
  }
  {
    awc::MutexLock lock(mutex_);
    current_.reset();
  }
  handlers_.end(error);
  handlers_ = {};  // the handlers may own what owns this source
}

}  // namespace audio
