#include "platform/audio/UrlStream.h"

#include <algorithm>
#include <thread>

#include "platform/audio/AudioOutput.h"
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

UrlStream::UrlStream(DWORD handle, std::string url, long timeout_ms)
    : handle_(handle), connection_(std::make_shared<HttpConnection>(std::move(url), timeout_ms)) {}

int UrlStream::Connect() {
  auto self = shared_from_this();
  connection_->Start({
      .response = [self](const std::vector<std::string>& lines) { return self->OnResponse(lines); },
      .body = [self](const char* data, std::size_t size) { return self->OnBody(data, size); },
      .end = [self](int error) { self->OnEnd(error); },
  });
  std::string content_type;
  {
    std::unique_lock lock(mutex_);
    connect_changed_.wait(lock, [&] { return responded_ || ended_; });
    if (!responded_) return end_error_ ? end_error_ : BASS_ERROR_FILEOPEN;
    content_type = content_type_;
  }
  const DecoderModule* decoders = DecoderModule::Get();
  if (!decoders) return BASS_ERROR_CODEC;
  // A live stream may begin with a partial frame, and Ogg headers can be long: try again with
  // more bytes before calling the stream undecodable.
  std::size_t capacity = buffer_.Capacity();
  for (std::size_t want = std::min(kFirstProbeBytes, capacity);; want = std::min(want * 2, capacity)) {
    buffer_.WaitFor(want);
    std::string bytes = buffer_.Peek(want);
    if (decoders->Recognizes(bytes, content_type)) return 0;
    if (buffer_.Finished() || bytes.size() < want || want == capacity) break;
  }
  std::lock_guard lock(mutex_);
  return ended_ && end_error_ ? end_error_ : BASS_ERROR_FILEFORM;
}

// Network thread.
bool UrlStream::OnResponse(const std::vector<std::string>& lines) {
  long kbps = std::atol(HeaderValue(lines, "icy-br").c_str());
  buffer_.SetCapacity(BufferCapacityForBitrate(kbps));
  buffer_.SetRoomListener([connection = std::weak_ptr(connection_)] {
    if (auto alive = connection.lock()) alive->Resume();
  });
  demuxer_ = std::make_unique<IcyDemuxer>(ParseMetaInterval(HeaderValue(lines, "icy-metaint")));
  std::lock_guard lock(mutex_);
  lines_ = lines;
  for (const std::string& line : lines) icy_tags_ += line + '\0';
  icy_tags_ += '\0';
  content_type_ = HeaderValue(lines, "content-type");
  responded_ = true;
  connect_changed_.notify_all();
  return !freed_;
}

// Network thread.
bool UrlStream::OnBody(const char* data, std::size_t size) {
  audio_scratch_.clear();
  metas_scratch_.clear();
  demuxer_->Feed(data, size, audio_scratch_, metas_scratch_);
  for (std::string& meta : metas_scratch_) SetMeta(std::move(meta));
  return buffer_.Write(audio_scratch_.data(), audio_scratch_.size());
}

// Network thread.
void UrlStream::OnEnd(int error) {
  buffer_.Finish();
  std::lock_guard lock(mutex_);
  ended_ = true;
  end_error_ = error;
  connect_changed_.notify_all();
}

std::vector<std::string> UrlStream::HeaderLines() const {
  std::lock_guard lock(mutex_);
  return lines_;
}

const char* UrlStream::IcyTags() const {
  std::lock_guard lock(mutex_);
  return responded_ ? icy_tags_.data() : nullptr;
}

const char* UrlStream::MetaText() const {
  std::lock_guard lock(mutex_);
  return metas_.empty() ? nullptr : metas_.back().c_str();
}

DWORD UrlStream::FilePosition(DWORD mode) const {
  switch (mode) {
    case BASS_FILEPOS_CURRENT:
      return static_cast<DWORD>(buffer_.CurrentPosition());
    case BASS_FILEPOS_DOWNLOAD:
      return static_cast<DWORD>(buffer_.DownloadPosition());
    case BASS_FILEPOS_END:
      return static_cast<DWORD>(buffer_.EndPosition());
    default:
      return 0xFFFFFFFF;
  }
}

HSYNC UrlStream::AddMetaSync(SYNCPROC* proc, DWORD user) {
  std::lock_guard lock(mutex_);
  HSYNC sync = next_sync_++;
  syncs_.push_back({sync, proc, user});
  return sync;
}

// The network thread (ICY metadata) or the decoder thread (Ogg comments).
void UrlStream::SetMeta(std::string text) {
  std::vector<Sync> syncs;
  const char* current = nullptr;
  {
    std::lock_guard lock(mutex_);
    if (freed_ || (!metas_.empty() && metas_.back() == text)) return;
    metas_.push_back(std::move(text));
    if (metas_.size() > kKeptMetas) metas_.pop_front();
    current = metas_.back().c_str();
    syncs = syncs_;
  }
  for (const Sync& sync : syncs)
    sync.proc(sync.handle, handle_, reinterpret_cast<std::uintptr_t>(current), sync.user);
}

bool UrlStream::Play(AudioOutput& output, DWORD prebuffer_percent) {
  std::lock_guard lock(mutex_);
  if (freed_) return false;
  if (playing_) return true;
  playing_ = true;
  output_ = &output;
  queue_ = std::make_shared<PcmQueue>(static_cast<std::size_t>(output.Rate() * 2 * kQueueSeconds));
  output.Attach(queue_);
  std::thread([self = shared_from_this(), prebuffer_percent] { self->Decode(prebuffer_percent); }).detach();
  return true;
}

// Decoder thread.
void UrlStream::Decode(DWORD prebuffer_percent) {
  std::shared_ptr<PcmQueue> queue;
  std::string content_type;
  int rate = 0;
  {
    std::lock_guard lock(mutex_);
    queue = queue_;
    content_type = content_type_;
    rate = output_->Rate();
  }
  buffer_.WaitFor(buffer_.Capacity() * std::min<DWORD>(prebuffer_percent, 100) / 100);
  // Connect succeeded, so the module is loaded.
  std::unique_ptr<Decoder> decoder = DecoderModule::Get()->Create({
      .reader = [this](char* out, std::size_t size) { return buffer_.Read(out, size); },
      .content_type = content_type,
      .out_rate = rate,
      .on_title = [this](const std::string& title) { SetMeta("StreamTitle='" + title + "';"); },
  });
  if (!decoder->Open()) return;
  std::vector<std::int16_t> pcm;
  while (decoder->DecodeNext(pcm)) {
    if (!queue->Push(pcm.data(), pcm.size())) return;
    pcm.clear();
  }
}

void UrlStream::Free() {
  std::shared_ptr<PcmQueue> queue;
  AudioOutput* output = nullptr;
  {
    std::lock_guard lock(mutex_);
    freed_ = true;
    queue = queue_;
    output = output_;
  }
  if (output) output->Detach(queue.get());
  if (queue) queue->Close();
  buffer_.Abort();
  connection_->Abort();
}

}  // namespace audio
