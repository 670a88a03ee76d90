#include "platform/audio/AudioOutput.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioTypes.h"

namespace audio {
namespace {

// 1024 frames is 23 ms at 44.1 kHz: what is already handed to the device when a stream stops,
// and part of the delay before a station is heard. Twice as many frames halve the output
// thread's wake-ups (on PulseAudio 2.0 % of a core against 1.3 %) but add 45 ms before the first
// sound and to every Stop.
constexpr Uint16 kDeviceFrames = 1024;

// Calls come every 23 ms; a pause this long between two means the whole process was held (a
// machine that busy would not have played anyway).
constexpr auto kHeldUpAfter = std::chrono::seconds(2);

SDL_AudioDeviceID OpenDevice(int rate, void* self, SDL_AudioCallback callback) {
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = kDeviceFrames;
  wanted.callback = callback;
  wanted.userdata = self;
  SDL_AudioSpec obtained{};
  return SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
}

}  // namespace

AudioOutput& AudioOutput::Instance() {
  static AudioOutput* output = new AudioOutput;
  return *output;
}

int AudioOutput::Open(int rate) {
  awc::MutexLock lock(device_mutex_);
  if (rate_ != 0) return BASS_ERROR_ALREADY;
  if (rate < 8000 || rate > 192000) return BASS_ERROR_FORMAT;
  // SDL would otherwise take over SIGINT and SIGTERM, and the program would no longer end on them.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // No sound driver yet is no failure: HasDevice tries again when a stream is about to play.
  driver_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
  rate_ = rate;
  return 0;
}

bool AudioOutput::HasDevice() {
  awc::MutexLock lock(device_mutex_);
  if (device_ != 0 || device_opened_) return true;
  // Never resumed, a device opened to see calls no callback before it is closed.
  SDL_AudioDeviceID device = driver_started_ ? OpenDevice(rate_, this, &AudioOutput::Mix) : 0;
  if (device == 0) {
    // SDL picks its driver as it starts: a sound server that came after is found only by starting
    // the driver afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    driver_started_ = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (driver_started_) device = OpenDevice(rate_, this, &AudioOutput::Mix);
  }
  if (device == 0) return false;
  SDL_CloseAudioDevice(device);
  device_opened_ = true;
  return true;
}

bool AudioOutput::IsInitialized() const { return rate_ != 0; }

int AudioOutput::Rate() const { return rate_; }

std::size_t AudioOutput::PeriodSamples() { return std::size_t{kDeviceFrames} * 2; }

void AudioOutput::SetVolume(int level) { volume_ = std::clamp(level, 0, 100); }

void AudioOutput::Acquire() {
  awc::MutexLock lock(device_mutex_);
  if (users_++ > 0) return;
  last_mix_ = 0;
  device_ = driver_started_ ? OpenDevice(rate_, this, &AudioOutput::Mix) : 0;
  // A device that will not open (a sound server gone since): the next stream looks again.
  device_opened_ = device_ != 0;
  if (device_ != 0) SDL_PauseAudioDevice(device_, 0);
}

void AudioOutput::Release() {
  awc::MutexLock lock(device_mutex_);
  if (--users_ > 0 || device_ == 0) return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
}

OutputUse::~OutputUse() {
  if (held_) output_.Release();
}

void OutputUse::Acquire() {
  if (held_) return;
  held_ = true;
  output_.Acquire();
}

void AudioOutput::Attach(std::shared_ptr<PcmQueue> queue) {
  awc::MutexLock lock(sources_mutex_);
  sources_.push_back(std::move(queue));
}

void AudioOutput::Detach(const PcmQueue* queue) {
  awc::MutexLock lock(sources_mutex_);
  std::erase_if(sources_, [&](const std::shared_ptr<PcmQueue>& source) { return source.get() == queue; });
}

// SDL's output thread.
void AudioOutput::Mix(void* self_ptr, std::uint8_t* stream, int length) {
  auto* self = static_cast<AudioOutput*>(self_ptr);
  auto* out = reinterpret_cast<std::int16_t*>(stream);
  std::size_t count = static_cast<std::size_t>(length) / sizeof(std::int16_t);
  std::memset(stream, 0, static_cast<std::size_t>(length));
  const int volume = self->volume_;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto previous = self->last_mix_.exchange(now);
  const bool held_up = previous != 0 && std::chrono::steady_clock::duration(now - previous) > kHeldUpAfter;
  awc::MutexLock lock(self->sources_mutex_);
  self->scratch_.resize(count);
  for (const auto& source : self->sources_) {
    if (held_up) source->MarkHeldUp();
    std::size_t pulled = source->Pull(self->scratch_.data(), count);
    for (std::size_t i = 0; i < pulled; ++i) {
      int mixed = out[i] + self->scratch_[i] * volume / 100;
      out[i] = static_cast<std::int16_t>(std::clamp(mixed, -32768, 32767));
    }
  }
}

}  // namespace audio
