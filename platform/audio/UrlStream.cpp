#include "platform/audio/UrlStream.h"

#include <algorithm>
#include <thread>

#include "platform/audio/AudioOutput.h"
#include "platform/audio/CallbackQueue.h"
#include "platform/audio/DecoderChoice.h"
#include "platform/audio/DecoderModule.h"
#include "platform/audio/ResponseHeaders.h"

namespace audio {
namespace {

constexpr std::size_t kFirstProbeBytes = 8 * 1024;
constexpr double kQueueSeconds = 0.5;

}  // namespace

std::size_t BufferCapacityForBitrate(long kbps) {
  if (kbps <= 0 || kbps > 10000) kbps = 128;
  auto bytes = static_cast<std::size_t>(static_cast<double>(kbps) * 125.0 * kBufferSeconds);
  return std::clamp(bytes, kMinBufferBytes, kMaxBufferBytes);
}

std::chrono::milliseconds ReconnectDelay(unsigned tries) {
  constexpr std::chrono::milliseconds kDelays[] = {std::chrono::milliseconds(0),
                                                   std::chrono::milliseconds(500)};
  return tries < std::size(kDelays) ? kDelays[tries] : std::chrono::milliseconds(1000);
}

std::chrono::milliseconds ReconnectConnectTimeout(std::chrono::milliseconds last_connect, long timeout_ms) {
  const std::chrono::milliseconds most(std::max(timeout_ms, 1L));
  return std::min(std::max(last_connect * kReconnectConnectFactor, kMinReconnectConnect), most);
}

UrlStream::UrlStream(DWORD handle, std::string url, StreamSettings settings)
    : handle_(handle), url_(std::move(url)), settings_(settings) {}

UrlStream::UrlStream(DWORD handle, std::string url, StreamSettings settings, std::string hls_playlist)
    : handle_(handle), url_(std::move(url)), settings_(settings), hls_playlist_(std::move(hls_playlist)) {}

void UrlStream::StartHls() {
  auto source =
      std::make_shared<HlsSource>(url_, hls_playlist_, settings_.timeout_ms, settings_.reconnect_ms);
  {
    awc::MutexLock lock(mutex_);
    if (freed_) return;
    hls_ = source;
  }
  auto self = shared_from_this();
  source->Start({
      // The HLS thread, as are the others.
      .start =
          [self](const std::string& content_type, long kbps) {
            self->buffer_.SetCapacity(BufferCapacityForBitrate(kbps));
            self->buffer_.SetRoomListener([raw = self.get()] { raw->ResumeConnection(); });
            self->TapResponse(content_type);
            awc::MutexLock lock(self->mutex_);
            self->icy_tags_.push_back(std::string(1, '\0'));
            self->content_types_.push_back(content_type);
            self->responded_ = true;
            self->changed_.notify_all();
            return !self->freed_;
          },
      // The type goes first, so that the decoder finds it as soon as it passes the seam.
      .seam =
          [self](const std::string& content_type) {
            {
              awc::MutexLock lock(self->mutex_);
              self->content_types_.push_back(content_type);
            }
            self->buffer_.MarkSeam();
            self->TapResponse(content_type);
          },
      .data =
          [self](const char* data, std::size_t size) {
            self->TapAudio(data, size, {});
            return self->buffer_.Write(data, size);
          },
      .end =
          [self](int error) {
            self->buffer_.Finish();
            awc::MutexLock lock(self->mutex_);
            self->ended_ = true;
            self->end_error_ = error;
            self->changed_.notify_all();
          },
  });
}

void UrlStream::StartConnection(long connect_timeout_ms) {
  auto connection = std::make_shared<HttpConnection>(url_, settings_.timeout_ms);
  if (connect_timeout_ms > 0) connection->SetConnectTimeout(connect_timeout_ms);
  {
    awc::MutexLock lock(mutex_);
    if (freed_) return;
    connection_ = connection;
  }
  auto self = shared_from_this();
  connection->Start({
      .response = [self](const std::vector<std::string>& lines,
                         const std::string& address) { return self->OnResponse(lines, address); },
      .body = [self](const char* data, std::size_t size) { return self->OnBody(data, size); },
      // The connection calls this on its own thread, which holds it meanwhile.
      .end = [self, ended = connection.get()](int error) { self->OnEnd(error, ended->FailureCause()); },
  });
}

int UrlStream::Connect() {
  if (hls_playlist_.empty()) {
    StartConnection();
  } else {
    StartHls();
  }
  std::string content_type;
  {
    awc::MutexLock lock(mutex_);
    while (!responded_ && !ended_) lock.Wait(changed_);
    if (!responded_) return end_error_ ? end_error_ : BASS_ERROR_FILEOPEN;
    content_type = content_types_.front();
  }
  // FFmpeg's module, when the stream may need it, loads meanwhile (some 40 ms of the dynamic
  // loader) on a thread of its own. HLS segments of AAC carry ID3 tags of their own, which only
  // FFmpeg's decoder reads.
  const bool may_need_ffmpeg = hls_playlist_.empty() ? MayNeedFfmpeg(content_type) : !NamesMp3(content_type);
  if (may_need_ffmpeg) DecoderModule::Preload();
  if (hls_playlist_.empty() && ReadPlaylist(PlaylistKindOfType(content_type))) return BASS_ERROR_FILEFORM;
  if (may_need_ffmpeg && !DecoderModule::Get()) return BASS_ERROR_CODEC;
  if (!hls_playlist_.empty()) {
    // An HLS stream is there once its playlist lists segments; each response's decoder is
    // chosen by its type as it comes (DecoderForResponse).
    awc::MutexLock lock(mutex_);
    established_ = true;
    decoder_kind_ = NamesMp3(content_type) ? DecoderKind::kMp3 : DecoderKind::kFfmpeg;
    return 0;
  }
  // A live stream may begin with a partial frame, and Ogg headers can be long: try again with
  // more bytes before calling the stream undecodable.
  std::size_t capacity = buffer_.Capacity();
  for (std::size_t want = std::min(kFirstProbeBytes, capacity);; want = std::min(want * 2, capacity)) {
    buffer_.WaitFor(want);
    std::string bytes = buffer_.Peek(want);
    if (std::optional<DecoderKind> kind = RecognizeStream(bytes, content_type)) {
      awc::MutexLock lock(mutex_);
      // A connection that already ended here is not made again: the stream plays what came.
      established_ = true;
      decoder_kind_ = *kind;
      std::string().swap(playlist_body_);
      return 0;
    }
    if (buffer_.Finished() || bytes.size() < want || want == capacity) break;
  }
  awc::MutexLock lock(mutex_);
  return ended_ && end_error_ ? end_error_ : BASS_ERROR_FILEFORM;
}

std::string UrlStream::FailureCause() const {
  awc::MutexLock lock(mutex_);
  return end_cause_;
}

bool UrlStream::ReadPlaylist(PlaylistKind kind_by_type) {
  if (kind_by_type == PlaylistKind::kNone) {
    const std::size_t first = std::min(kFirstProbeBytes, buffer_.Capacity());
    buffer_.WaitFor(first);
    if (PlaylistKindOfText(buffer_.Peek(first)) == PlaylistKind::kNone) return false;
  }
  // The rest of the answer goes to the playlist's own copy alone, so that the download buffer
  // neither pauses the transfer at its capacity nor holds the whole text.
  {
    awc::MutexLock lock(mutex_);
    reading_playlist_ = playlist_body_.size() <= kMaxPlaylistBytes;
  }
  ResumeConnection();
  std::string text;
  {
    awc::MutexLock lock(mutex_);
    while (!ended_ && playlist_body_.size() <= kMaxPlaylistBytes) lock.Wait(changed_);
    // A playlist is short and ends; an answer that goes on is a stream after all.
    if (playlist_body_.size() > kMaxPlaylistBytes) return false;
    text = playlist_body_;
  }
  PlaylistKind kind = PlaylistKindOfText(text);
  if (kind == PlaylistKind::kNone) kind = kind_by_type;
  if (kind == PlaylistKind::kNone) return false;
  awc::MutexLock lock(mutex_);
  playlist_kind_ = kind;
  playlist_entries_ = PlaylistEntries(text, address_);
  playlist_text_ = std::move(text);
  return true;
}

std::string UrlStream::FoundText() const {
  awc::MutexLock lock(mutex_);
  return playlist_text_;
}

std::string UrlStream::FoundAddress() const {
  awc::MutexLock lock(mutex_);
  return address_;
}

PlaylistKind UrlStream::FoundPlaylist() const {
  awc::MutexLock lock(mutex_);
  return playlist_kind_;
}

std::vector<std::string> UrlStream::FoundEntries() const {
  awc::MutexLock lock(mutex_);
  return playlist_entries_;
}

bool UrlStream::OnResponse(const std::vector<std::string>& lines, const std::string& address) {
  network_thread_.Bind();
  demuxer_ = std::make_unique<IcyDemuxer>(ParseMetaInterval(HeaderValue(lines, "icy-metaint")));
  response_audio_bytes_ = 0;
  std::string tags;
  for (const std::string& line : lines) tags += line + '\0';
  tags += '\0';
  TapResponse(HeaderValue(lines, "content-type"));
  awc::MutexLock lock(mutex_);
  if (connection_) connect_time_ = connection_->ConnectTime();
  if (!responded_) {
    long kbps = std::atol(HeaderValue(lines, "icy-br").c_str());
    buffer_.SetCapacity(BufferCapacityForBitrate(kbps));
    buffer_.SetRoomListener([this] { ResumeConnection(); });
    lines_ = lines;
    address_ = address;
  } else {
    buffer_.MarkSeam();  // a reconnect: the decoder starts afresh on this response
  }
  icy_tags_.push_back(std::move(tags));
  if (icy_tags_.size() > kKeptTexts) icy_tags_.pop_front();
  content_types_.push_back(HeaderValue(lines, "content-type"));
  responded_ = true;
  changed_.notify_all();
  return !freed_;
}

bool UrlStream::OnBody(const char* data, std::size_t size) {
  AWC_ASSERT_ON_THREAD(network_thread_);
  audio_scratch_.clear();
  metas_scratch_.clear();
  demuxer_->Feed(data, size, audio_scratch_, metas_scratch_);
  TapAudio(audio_scratch_.data(), audio_scratch_.size(), metas_scratch_);
  for (IcyMeta& meta : metas_scratch_) SetMeta(std::move(meta.text));
  response_audio_bytes_ += audio_scratch_.size();
  {
    awc::MutexLock lock(mutex_);
    // Half a buffer from one response: the stream has recovered, and a later drop starts a fresh
    // series of tries.
    if (response_audio_bytes_ >= buffer_.Capacity() / 2) reconnecting_ = false;
    // Until Connect has told what the answer is, it may be a playlist: its first bytes, one past
    // the bound, are kept for ReadPlaylist.
    if (!established_ && playlist_body_.size() <= kMaxPlaylistBytes) {
      playlist_body_.append(audio_scratch_, 0, kMaxPlaylistBytes + 1 - playlist_body_.size());
      if (playlist_body_.size() > kMaxPlaylistBytes) reading_playlist_ = false;
      changed_.notify_all();
    }
    if (reading_playlist_) return true;
  }
  return buffer_.Write(audio_scratch_.data(), audio_scratch_.size());
}

void UrlStream::SetTap(TAPPROC* proc, void* user) {
  awc::MutexLock lock(tap_mutex_);
  tap_ = proc;
  tap_user_ = user;
  if (tap_ && !tap_type_.empty()) tap_(BASS_TAP_RESPONSE, tap_type_.c_str(), 0, tap_user_);
}

void UrlStream::TapResponse(const std::string& content_type) {
  awc::MutexLock lock(tap_mutex_);
  // A response without a type is still one: what follows may start mid-frame.
  tap_type_ = content_type.empty() ? std::string("application/octet-stream") : content_type;
  if (tap_) tap_(BASS_TAP_RESPONSE, tap_type_.c_str(), 0, tap_user_);
}

void UrlStream::TapAudio(const char* audio, std::size_t size, const std::vector<IcyMeta>& metas) {
  awc::MutexLock lock(tap_mutex_);
  if (!tap_) return;
  // Each text goes between the audio before its offset and the audio after it.
  std::size_t at = 0;
  for (std::size_t i = 0; i <= metas.size(); ++i) {
    const std::size_t end = i < metas.size() ? metas[i].audio_offset : size;
    if (end > at) tap_(BASS_TAP_DATA, audio + at, static_cast<DWORD>(end - at), tap_user_);
    at = end;
    if (i < metas.size())
      tap_(BASS_TAP_META, metas[i].text.c_str(), static_cast<DWORD>(metas[i].text.size()), tap_user_);
  }
}

// The connection's last call.
void UrlStream::OnEnd(int error, const std::string& cause) {
  bool reconnect = false;
  {
    awc::MutexLock lock(mutex_);
    reconnect = established_ && !freed_ && settings_.reconnect_ms > 0;
    if (!reconnect) {
      ended_ = true;
      end_error_ = error;
      end_cause_ = cause;
      changed_.notify_all();
    }
  }
  if (reconnect && Reconnect()) return;
  buffer_.Finish();
  awc::MutexLock lock(mutex_);
  ended_ = true;
  changed_.notify_all();
}

bool UrlStream::Reconnect() {
  std::chrono::milliseconds connect_timeout{0};
  {
    awc::MutexLock lock(mutex_);
    auto now = std::chrono::steady_clock::now();
    if (!reconnecting_) {
      reconnecting_ = true;
      tries_ = 0;
      drop_time_ = now;
      try_time_ = now;
    }
    auto at = std::max(now, try_time_ + ReconnectDelay(tries_++));
    if (at - drop_time_ > std::chrono::milliseconds(settings_.reconnect_ms)) return false;
    while (!freed_ && lock.WaitUntil(changed_, at)) {
    }
    if (freed_) return false;
    try_time_ = std::chrono::steady_clock::now();
    connect_timeout = ReconnectConnectTimeout(connect_time_, settings_.timeout_ms);
  }
  StartConnection(static_cast<long>(connect_timeout.count()));
  return true;
}

void UrlStream::ResumeConnection() {
  std::shared_ptr<HttpConnection> connection;
  std::shared_ptr<HlsSource> hls;
  {
    awc::MutexLock lock(mutex_);
    connection = connection_;
    hls = hls_;
  }
  if (connection) connection->Resume();
  if (hls) hls->Resume();
}

void UrlStream::Rejoin() {
  std::shared_ptr<HttpConnection> connection;
  std::shared_ptr<HlsSource> hls;
  {
    awc::MutexLock lock(mutex_);
    if (!established_) return;
    connection = connection_;
    hls = hls_;
  }
  if (hls) {
    hls->Rejoin();
  } else if (connection) {
    connection->Abort();  // its end reconnects at once, as a drop does
  }
}

std::vector<std::string> UrlStream::HeaderLines() const {
  awc::MutexLock lock(mutex_);
  return lines_;
}

const char* UrlStream::IcyTags() const {
  awc::MutexLock lock(mutex_);
  return icy_tags_.empty() ? nullptr : icy_tags_.back().data();
}

const char* UrlStream::MetaText() const {
  awc::MutexLock lock(mutex_);
  return metas_.empty() ? nullptr : metas_.back().c_str();
}

DWORD UrlStream::FilePosition(DWORD mode) {
  switch (mode) {
    case BASS_FILEPOS_CURRENT:
      return static_cast<DWORD>(buffer_.CurrentPosition());
    case BASS_FILEPOS_DOWNLOAD:
      return static_cast<DWORD>(buffer_.DownloadPositionAfterProgress(kPositionPollWait));
    case BASS_FILEPOS_END:
      return static_cast<DWORD>(buffer_.EndPosition());
    default:
      return kNoPosition;
  }
}

HSYNC UrlStream::AddSync(DWORD type, SYNCPROC* proc, void* user) {
  awc::MutexLock lock(mutex_);
  HSYNC sync = next_sync_++;
  syncs_.push_back({sync, type, proc, user});
  return sync;
}

void UrlStream::PostSyncs(DWORD type, std::uintptr_t value, std::shared_ptr<const std::string> text) {
  std::vector<Sync> syncs;
  {
    awc::MutexLock lock(mutex_);
    if (freed_) return;
    for (const Sync& sync : syncs_) {
      if (sync.type == type) syncs.push_back(sync);
    }
  }
  if (syncs.empty()) return;
  CallbackQueue::Instance().Post([self = shared_from_this(), syncs = std::move(syncs), value, text] {
    {
      awc::MutexLock lock(self->mutex_);
      if (self->freed_) return;  // freed while the callback waited its turn
    }
    const std::uintptr_t data = text ? reinterpret_cast<std::uintptr_t>(text->c_str()) : value;
    for (const Sync& sync : syncs) sync.proc(sync.handle, self->handle_, data, sync.user);
  });
}

void UrlStream::SetMeta(std::string text) {
  {
    awc::MutexLock lock(mutex_);
    if (freed_ || (!metas_.empty() && metas_.back() == text)) return;
    metas_.push_back(text);
    if (metas_.size() > kKeptTexts) metas_.pop_front();
  }
  PostSyncs(BASS_SYNC_META, 0, std::make_shared<const std::string>(std::move(text)));
}

bool UrlStream::Play(AudioOutput& output, DWORD prebuffer_percent) {
  awc::MutexLock lock(mutex_);
  if (freed_) return false;
  if (playing_) return true;
  playing_ = true;
  output_ = &output;
  queue_ = std::make_shared<PcmQueue>(static_cast<std::size_t>(output.Rate() * 2 * kQueueSeconds));
  output.Attach(queue_);
  std::thread([self = shared_from_this(), prebuffer_percent] { self->Decode(prebuffer_percent); }).detach();
  return true;
}

std::string UrlStream::NextContentType() {
  awc::MutexLock lock(mutex_);
  if (content_types_.empty()) return "";
  std::string type = std::move(content_types_.front());
  content_types_.pop_front();
  return type;
}

void UrlStream::Decode(DWORD prebuffer_percent) {
  std::shared_ptr<PcmQueue> queue;
  AudioOutput* output = nullptr;
  DecoderKind stream_kind = DecoderKind::kFfmpeg;
  {
    awc::MutexLock lock(mutex_);
    queue = queue_;
    output = output_;
    stream_kind = decoder_kind_;
  }
  // The device opens once the queue holds its first call's worth, so that the station's first
  // sound is the first thing it plays.
  OutputUse output_use(*output);
  std::size_t pushed = 0;
  buffer_.WaitFor(buffer_.Capacity() * std::min<DWORD>(prebuffer_percent, 100) / 100);
  buffer_.EnableStalls(buffer_.Capacity() * kResumePercent / 100,
                       [this](bool stalled) { PostSyncs(BASS_SYNC_STALL, stalled ? 0 : 1); });
  std::vector<std::int16_t> pcm;
  // One decoder per response: a reconnect, and an HLS discontinuity, start a fresh demuxer (MP3
  // and AAC find the next frame, Ogg its new headers, MPEG-TS its new tables) on the same output
  // queue.
  while (true) {
    DecoderRequest request{
        .reader = [this](char* out, std::size_t size) { return buffer_.Read(out, size); },
        .content_type = NextContentType(),
        .out_rate = output->Rate(),
        .on_title = [this](const std::string& title) { SetMeta("StreamTitle='" + title + "';"); },
    };
    const DecoderKind kind = DecoderForResponse(stream_kind, request.content_type);
    std::unique_ptr<Decoder> decoder = CreateDecoder(kind, request);
    if (decoder && decoder->Open()) {
      while (decoder->DecodeNext(pcm)) {
        if (!queue->Push(pcm.data(), pcm.size())) return;
        if (queue->TakeHeldUp()) Rejoin();
        pushed += pcm.size();
        if (pushed >= AudioOutput::PeriodSamples()) output_use.Acquire();
        pcm.clear();
      }
    }
    pcm.clear();
    decoder.reset();
    if (!SkipToNextResponse()) break;
  }
  // The download is over for good: once the last sound has played, the stream has ended.
  if (pushed > 0) output_use.Acquire();  // a stream shorter than one call of the device
  if (queue->WaitUntilEmpty()) PostSyncs(BASS_SYNC_END, 0);
}

bool UrlStream::SkipToNextResponse() {
  char skipped[4096];
  while (!buffer_.PassSeam()) {
    long count = buffer_.Read(skipped, sizeof skipped);
    if (count < 0) return false;
    if (count == 0) return buffer_.PassSeam();
  }
  return true;
}

void UrlStream::Free() {
  std::shared_ptr<PcmQueue> queue;
  std::shared_ptr<HttpConnection> connection;
  std::shared_ptr<HlsSource> hls;
  AudioOutput* output = nullptr;
  {
    awc::MutexLock lock(mutex_);
    freed_ = true;
    queue = queue_;
    output = output_;
    connection = connection_;
    hls = hls_;
    changed_.notify_all();
  }
  SetTap(nullptr, nullptr);
  if (output) output->Detach(queue.get());
  if (queue) queue->Close();
  buffer_.Abort();
  if (connection) connection->Abort();
  if (hls) hls->Abort();
}

}  // namespace audio
