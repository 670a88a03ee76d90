#include "playback/TVAudioUnit.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "core/ThreadSafety.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "playback/StreamTitle.h"

RadioEngine* GlobalAudio = nullptr;

struct TVAudio::Shared {
  // The thread that made the engine, the main thread: the engine's operations and the relay
  // window's procedure run there (checked in debug builds).
  const awc::ThreadOwner main_thread{};
  // Guards every field below, shared by the main thread, the worker and the library's threads.
  awc::Mutex state_lock;
  // Advanced by every Stop; a worker acts only while the generation it was started with is
  // current, which is how Stop abandons it without waiting.
  std::uint64_t current_generation AWC_GUARDED_BY(state_lock) = 0;
  std::thread::id ThreadHandle AWC_GUARDED_BY(state_lock);  // the running worker; empty when none runs
  HSTREAM Stream AWC_GUARDED_BY(state_lock) = 0;  // the stream most recently created by a current worker
  platform::HWND WindowHandle AWC_GUARDED_BY(state_lock) = nullptr;
  // The engine's own window: notices pass through it on the main thread, where those of an
  // abandoned worker are dropped, even when they were already waiting when Stop ran.
  platform::HWND relay_window AWC_GUARDED_BY(state_lock) = nullptr;
  // The stream has run dry and refills (stall sync); a rebuffering worker reports the fill level
  // until it plays again or ends.
  bool stalled AWC_GUARDED_BY(state_lock) = false;
  bool rebuffering AWC_GUARDED_BY(state_lock) = false;
  // The end sync came while rebuffering: the rebuffering worker reports it.
  bool end_pending AWC_GUARDED_BY(state_lock) = false;
  std::condition_variable stall_changed;  // with state_lock: stalled, or the generation, changed
  // The station of the current generation and the wait between its tries once it has failed.
  std::string url AWC_GUARDED_BY(state_lock);
  std::chrono::milliseconds retry_interval AWC_GUARDED_BY(state_lock){};
  // The tap and the type of the response in progress, under a lock of their own that is held
  // through each call of the tap, so that the calls never overlap and a new tap's Response comes
  // before any audio. Nothing else is locked meanwhile.
  awc::Mutex tap_lock;
  std::shared_ptr<StreamTap> tap AWC_GUARDED_BY(tap_lock);
  std::string tap_type AWC_GUARDED_BY(tap_lock);
  std::string response_head AWC_GUARDED_BY(tap_lock);  // its first kResponseHeadBytes

  // None of these may be called with state_lock held: each takes it, and a notice waits for the
  // main thread, which takes it to relay the notice.

  // Worker thread: one station from connecting to playing, on behalf of generation.
  void StreamWorker(const std::string& url, std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Worker or retrying thread: stream, just connected, from buffering to playing, unless
  // generation is abandoned meanwhile (Stop then frees the stream).
  void StartPlaying(HSTREAM stream, std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Tells the window the station has failed and starts a retrying thread for generation.
  void Fail(std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Retrying thread: tries the station again (at the pace the header tells) until a try answers,
  // which then plays, or until generation is abandoned.
  void Retry(std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Sends the title in meta as kAudioTitle on behalf of generation; a null meta sends nothing.
  void ParseMeta(const char* meta, std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // The buffer's fill level in percent as the start reports it; empty when the library cannot
  // tell (a failed call, or a download that ended with nothing left).
  static std::optional<DWORD> FillPercent(HSTREAM stream);
  // Sends kAudioStationName for each "icy-name:" line and, when with_bitrate, kAudioBitrate for
  // each "icy-br:" one.
  void SendHeaderValues(HSTREAM stream, std::uint64_t generation, bool with_bitrate) AWC_EXCLUDES(state_lock);
  // Library callback thread: the stall sync's news for generation's stream.
  void OnStall(HSTREAM stream, std::uint64_t generation, bool ran_dry) AWC_EXCLUDES(state_lock);
  // Library callback thread: the stream has ended; kAudioFailed, after any fill level report.
  void OnEnd(std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Worker thread: "buffering... N%" while the stalled stream refills, then its name again.
  void Rebuffer(HSTREAM stream, std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Any thread. Sends the notice to the window through relay_window, blocking until it is handled.
  void Notify(std::uint64_t generation, AudioNotice code, platform::LPARAM lparam) AWC_EXCLUDES(state_lock);
  bool IsCurrent(std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // The current generation while channel is the stream of the current or last worker; empty for
  // any other stream.
  std::optional<std::uint64_t> GenerationOf(DWORD channel) AWC_EXCLUDES(state_lock);
  // The worker's last step: it no longer runs, unless it was abandoned and another one does.
  void WorkerEnded(std::uint64_t generation) AWC_EXCLUDES(state_lock);
  // Main thread. Passes a notice on to WindowHandle unless its worker has been abandoned.
  platform::LRESULT RelayNotice(unsigned msg, platform::WPARAM code, platform::LPARAM notice)
      AWC_EXCLUDES(state_lock);
  // Library network thread: what the stream of the current generation receives.
  void OnTap(DWORD what, const void* buffer, DWORD length) AWC_EXCLUDES(tap_lock);
  // Main thread: tap takes over from the response in progress.
  void SetTap(std::shared_ptr<StreamTap> new_tap) AWC_EXCLUDES(tap_lock);
  // Main thread. Abandons the worker; returns the stream to free.
  HSTREAM Abandon() AWC_EXCLUDES(state_lock);
};

namespace {

// A notice on its way to the relay window; it lives on the sender's stack while the send blocks.
struct Notice {
  std::uint64_t generation;
  platform::LPARAM lparam;
};

// The download callback's user value: the worker that waits in BASS_StreamCreateURL, on whose
// stack it lives, since the library hands over status texts only before that call returns.
struct Connection {
  TVAudio::Shared* engine;
  std::uint64_t generation;
};

constexpr DWORD kStartPercent = 76;
// Tries after one that timed out start at least this far apart, however short the time-out.
constexpr auto kTimedOutRetryGap = std::chrono::seconds(1);
// While a stream refills after a stall, the fill level is reported this often (at the start the
// passes follow one another at the window's pace; a refill can take seconds).
constexpr auto kRebufferReportInterval = std::chrono::milliseconds(100);

// The library's callbacks all run on its callback thread, which may wait for the window. The
// syncs' user value is the engine's shared part, which is never freed, as a sync of a stream just
// freed may still be running.

// Status texts of an abandoned worker are dropped.
void DownloadProc(const void* buffer, DWORD length, void* user) {
  if (!buffer || length != 0) return;
  const auto* connection = static_cast<const Connection*>(user);
  if (!connection->engine->IsCurrent(connection->generation)) return;
  connection->engine->Notify(connection->generation, kAudioDownloadStatus,
                             reinterpret_cast<platform::LPARAM>(buffer));
}

// Titles of a stream that is no longer the engine's are dropped.
void MetaSyncProc(HSYNC /*sync*/, DWORD channel, std::uintptr_t data, void* user) {
  auto* engine = static_cast<TVAudio::Shared*>(user);
  if (const auto generation = engine->GenerationOf(channel)) {
    engine->ParseMeta(reinterpret_cast<const char*>(data), *generation);
  }
}

void StallSyncProc(HSYNC /*sync*/, DWORD channel, std::uintptr_t data, void* user) {
  auto* engine = static_cast<TVAudio::Shared*>(user);
  if (const auto generation = engine->GenerationOf(channel)) engine->OnStall(channel, *generation, data == 0);
}

// The library gave up reconnecting and the buffer has played out: nothing plays any more.
void EndSyncProc(HSYNC /*sync*/, DWORD channel, std::uintptr_t /*data*/, void* user) {
  auto* engine = static_cast<TVAudio::Shared*>(user);
  if (const auto generation = engine->GenerationOf(channel)) engine->OnEnd(*generation);
}

// Streams of an abandoned generation are freed, and a freed stream taps no more.
void TapProc(DWORD what, const void* buffer, DWORD length, void* user) {
  static_cast<TVAudio::Shared*>(user)->OnTap(what, buffer, length);
}

}  // namespace

TVAudio::TVAudio() : state_(new Shared) {}

TVAudio::~TVAudio() {
  BASS_StreamFree(state_->Abandon());
  // Main thread, like every other operation (Abandon checks it), so the list needs no lock.
  static auto* retired = new std::vector<Shared*>;
  retired->push_back(state_);
}

void TVAudio::Init() {
  AWC_ASSERT_ON_THREAD(state_->main_thread);
  {
    awc::MutexLock lock(state_->state_lock);
    state_->Stream = 0;
    state_->ThreadHandle = {};
    state_->WindowHandle = WindowHandle;
  }
  if ((BASS_GetVersion() >> 16) != BASSVERSION) {
    platform::ShowMessage("An incorrect version of BASS.DLL was loaded",
                          platform::MessageBoxKind::SystemError);
    platform::TerminateProgram(0);
  }
  if (!BASS_Init(-1, 44100, 0, WindowHandle, nullptr)) {
    ShowError("Can't initialize device");
    platform::TerminateProgram(0);
  }
  BASS_SetConfig(BASS_CONFIG_NET_PREBUF, 0);
  awc::MutexLock lock(state_->state_lock);
  if (!state_->relay_window) {
    state_->relay_window = platform::CreateMessageWindow(
        [state = state_](unsigned msg, platform::WPARAM code, platform::LPARAM notice) {
          return state->RelayNotice(msg, code, notice);
        });
  }
}

void TVAudio::ShowError(const std::string& text) {
  AWC_ASSERT_ON_THREAD(state_->main_thread);
  platform::ShowMessage(text + "\r\n(error code: " + std::to_string(BASS_ErrorGetCode()) + ")",
                        platform::MessageBoxKind::OwnedNoTitle);
}

void TVAudio::Play(const std::string& url) {
  std::string copy = url;
  Stop();
  awc::MutexLock lock(state_->state_lock);
  const std::uint64_t generation = state_->current_generation;
  state_->url = url;
  state_->retry_interval = RetryInterval;
  std::thread worker(
      [state = state_, copy = std::move(copy), generation] { state->StreamWorker(copy, generation); });
  state_->ThreadHandle = worker.get_id();
  worker.detach();
}

void TVAudio::Stop() { BASS_StreamFree(state_->Abandon()); }

void TVAudio::SetTap(std::shared_ptr<StreamTap> tap) { state_->SetTap(std::move(tap)); }

std::string TVAudio::ResponseHead() {
  awc::MutexLock lock(state_->tap_lock);
  return state_->response_head;
}

void TVAudio::Shared::SetTap(std::shared_ptr<StreamTap> new_tap) {
  AWC_ASSERT_ON_THREAD(main_thread);
  awc::MutexLock lock(tap_lock);
  tap = std::move(new_tap);
  if (tap && !tap_type.empty()) tap->Response(tap_type);
}

void TVAudio::Shared::OnTap(DWORD what, const void* buffer, DWORD length) {
  awc::MutexLock lock(tap_lock);
  const char* text = static_cast<const char*>(buffer);
  if (what == BASS_TAP_RESPONSE) {
    tap_type = text;
    response_head.clear();
    if (tap) tap->Response(tap_type);
    return;
  }
  if (what == BASS_TAP_DATA && response_head.size() < kResponseHeadBytes) {
    response_head.append(text, std::min<std::size_t>(length, kResponseHeadBytes - response_head.size()));
  }
  if (!tap) {
    return;
  } else if (what == BASS_TAP_DATA) {
    tap->Audio(text, length);
  } else if (const std::optional<std::string> title = StreamTitleOf(text)) {
    tap->Title(*title);
  }
}

void TVAudio::SetVolume(int level) {
  AWC_ASSERT_ON_THREAD(state_->main_thread);
  BASS_SetVolume(static_cast<DWORD>(level));
}

HSTREAM TVAudio::Shared::Abandon() {
  AWC_ASSERT_ON_THREAD(main_thread);
  {
    awc::MutexLock lock(tap_lock);
    tap.reset();
    tap_type.clear();
    response_head.clear();
  }
  awc::MutexLock lock(state_lock);
  ++current_generation;
  ThreadHandle = {};
  stalled = false;
  end_pending = false;
  stall_changed.notify_all();
  return Stream;
}

void TVAudio::Shared::Notify(std::uint64_t generation, AudioNotice code, platform::LPARAM lparam) {
  platform::HWND relay = nullptr;
  {
    awc::MutexLock lock(state_lock);
    relay = relay_window;
  }
  Notice notice{generation, lparam};
  platform::SendMessageA(relay, WM_AUDIO_NOTIFY, code, reinterpret_cast<platform::LPARAM>(&notice));
}

platform::LRESULT TVAudio::Shared::RelayNotice(unsigned msg, platform::WPARAM code, platform::LPARAM notice) {
  AWC_ASSERT_ON_THREAD(main_thread);
  if (msg != WM_AUDIO_NOTIFY) return 0;
  const auto* received = reinterpret_cast<const Notice*>(notice);
  platform::HWND window = nullptr;
  {
    awc::MutexLock lock(state_lock);
    if (received->generation != current_generation) return 0;
    window = WindowHandle;
  }
  return platform::SendMessageA(window, WM_AUDIO_NOTIFY, code, received->lparam);
}

bool TVAudio::Shared::IsCurrent(std::uint64_t generation) {
  awc::MutexLock lock(state_lock);
  return generation == current_generation;
}

std::optional<std::uint64_t> TVAudio::Shared::GenerationOf(DWORD channel) {
  awc::MutexLock lock(state_lock);
  if (channel == 0 || channel != Stream) return std::nullopt;
  return current_generation;
}

void TVAudio::Shared::WorkerEnded(std::uint64_t generation) {
  awc::MutexLock lock(state_lock);
  if (generation == current_generation) ThreadHandle = {};
}

void TVAudio::Shared::StreamWorker(const std::string& address, std::uint64_t generation) {
  Notify(generation, kAudioConnecting, 0);
  Connection connection{this, generation};
  const HSTREAM stream =
      BASS_StreamCreateURL(address.c_str(), 0, BASS_STREAM_STATUS, &DownloadProc, &connection);
  bool abandoned = false;
  {
    awc::MutexLock lock(state_lock);
    abandoned = generation != current_generation;
    if (!abandoned) Stream = stream;
  }
  if (abandoned) {
    BASS_StreamFree(stream);
    return;
  }
  if (stream == 0) {
    // Only a station that could not be reached, or did not answer in time, may answer later.
    const int error = BASS_ErrorGetCode();
    const std::string cause = BASS_ErrorGetCause();
    if (!cause.empty())
      Notify(generation, kAudioFailureCause, reinterpret_cast<platform::LPARAM>(cause.c_str()));
    if (error == BASS_ERROR_FILEOPEN || error == BASS_ERROR_TIMEOUT) {
      Fail(generation);
    } else {
      Notify(generation, kAudioFailed, 0);
    }
    WorkerEnded(generation);
    return;
  }
  StartPlaying(stream, generation);
  WorkerEnded(generation);
}

void TVAudio::Shared::StartPlaying(HSTREAM stream, std::uint64_t generation) {
  BASS_ChannelSetTap(stream, &TapProc, this);
  // No pause between passes: each waits for the window to handle its report. An end position of
  // 0 (a download that ended with nothing left to play) leaves the loop like a failed call.
  while (true) {
    if (!IsCurrent(generation)) return;  // Stop has freed the stream
    const std::optional<DWORD> percent = FillPercent(stream);
    if (!percent) break;
    Notify(generation, kAudioBuffering, static_cast<platform::LPARAM>(*percent));
    if (*percent >= kStartPercent) break;
  }

  SendHeaderValues(stream, generation, true);
  ParseMeta(BASS_ChannelGetTags(stream, BASS_TAG_META), generation);
  BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &MetaSyncProc, this);
  BASS_ChannelSetSync(stream, BASS_SYNC_STALL, 0, &StallSyncProc, this);
  BASS_ChannelSetSync(stream, BASS_SYNC_END, 0, &EndSyncProc, this);
  if (!IsCurrent(generation) || BASS_ChannelPlay(stream, 0) || BASS_ErrorGetCode() != BASS_ERROR_DRIVER)
    return;
  // Nothing would be heard: the stream goes, and the next Play looks for a device again.
  {
    awc::MutexLock lock(state_lock);
    if (generation != current_generation || Stream != stream) return;  // Stop frees it
    Stream = 0;
  }
  BASS_StreamFree(stream);
  Notify(generation, kAudioNoDevice, 0);
}

void TVAudio::Shared::Fail(std::uint64_t generation) {
  Notify(generation, kAudioFailed, 0);
  awc::MutexLock lock(state_lock);
  if (generation != current_generation) return;
  std::thread([this, generation] { Retry(generation); }).detach();
}

void TVAudio::Shared::Retry(std::uint64_t generation) {
  std::string address;
  {
    awc::MutexLock lock(state_lock);
    address = url;
  }
  // A try that nothing answered (a link that drops everything) has waited its time-out already,
  // and cost the server nothing: the next one follows at once, so that the link's return is
  // heard within seconds. A station that did answer, with a refusal or an error, is asked again
  // only at the slow pace. The first try, soon after the failure, tells which of the two it is.
  auto next_try = std::chrono::steady_clock::now() + kTimedOutRetryGap;
  while (true) {
    {
      awc::MutexLock lock(state_lock);
      while (generation == current_generation && lock.WaitUntil(stall_changed, next_try)) {
      }
      if (generation != current_generation) return;
    }
    const auto tried_at = std::chrono::steady_clock::now();
    // No status texts: the window goes on showing the failure until a try answers.
    const HSTREAM stream = BASS_StreamCreateURL(address.c_str(), 0, 0, nullptr, nullptr);
    if (stream == 0) {
      if (BASS_ErrorGetCode() == BASS_ERROR_TIMEOUT) {
        next_try = tried_at + kTimedOutRetryGap;
      } else {
        awc::MutexLock lock(state_lock);
        next_try = std::chrono::steady_clock::now() + retry_interval;
      }
      continue;
    }
    // The new stream takes the failed one's place, so that the failed one's late syncs are
    // dropped; from then on Stop frees the new one.
    HSTREAM failed = 0;
    bool abandoned = false;
    {
      awc::MutexLock lock(state_lock);
      abandoned = generation != current_generation;
      if (!abandoned) failed = std::exchange(Stream, stream);
    }
    if (abandoned) {
      BASS_StreamFree(stream);
      return;
    }
    BASS_StreamFree(failed);
    StartPlaying(stream, generation);
    return;
  }
}

std::optional<DWORD> TVAudio::Shared::FillPercent(HSTREAM stream) {
  const DWORD end = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END);
  if (end == kNoPosition || end == 0) return std::nullopt;
  const DWORD download = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD);
  const DWORD current = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT);
  return static_cast<DWORD>((download - current) * 100u) / end;
}

void TVAudio::Shared::SendHeaderValues(HSTREAM stream, std::uint64_t generation, bool with_bitrate) {
  const char* line = BASS_ChannelGetTags(stream, BASS_TAG_ICY);
  if (!line) return;
  for (; *line; line += std::strlen(line) + 1) {
    if (std::strncmp(line, "icy-name:", 9) == 0) {
      Notify(generation, kAudioStationName, reinterpret_cast<platform::LPARAM>(line + 9));
    } else if (with_bitrate && std::strncmp(line, "icy-br:", 7) == 0) {
      const std::string bitrate = std::string("bitrate: ") + (line + 7);
      Notify(generation, kAudioBitrate, reinterpret_cast<platform::LPARAM>(bitrate.c_str()));
    }
  }
}

void TVAudio::Shared::OnStall(HSTREAM stream, std::uint64_t generation, bool ran_dry) {
  awc::MutexLock lock(state_lock);
  if (generation != current_generation) return;
  stalled = ran_dry;
  stall_changed.notify_all();
  if (!ran_dry || rebuffering) return;
  rebuffering = true;
  std::thread([this, stream, generation] { Rebuffer(stream, generation); }).detach();
}

void TVAudio::Shared::OnEnd(std::uint64_t generation) {
  {
    awc::MutexLock lock(state_lock);
    if (generation != current_generation) return;
    if (rebuffering) {
      end_pending = true;
      stalled = false;
      stall_changed.notify_all();
      return;
    }
  }
  Fail(generation);
}

void TVAudio::Shared::Rebuffer(HSTREAM stream, std::uint64_t generation) {
  awc::MutexLock lock(state_lock);
  while (generation == current_generation && stalled) {
    lock.Unlock();
    const std::optional<DWORD> percent = FillPercent(stream);
    if (percent) Notify(generation, kAudioBuffering, static_cast<platform::LPARAM>(*percent));
    lock.Lock();
    const auto next_report = std::chrono::steady_clock::now() + kRebufferReportInterval;
    while (generation == current_generation && stalled) {
      if (!lock.WaitUntil(stall_changed, next_report)) break;
    }
  }
  rebuffering = false;
  const bool current = generation == current_generation;
  // An abandoned worker leaves what the next station's may need.
  const bool ended = current && std::exchange(end_pending, false);
  lock.Unlock();
  if (!current) return;
  if (ended) {
    Fail(generation);
    return;
  }
  if (const std::optional<DWORD> percent = FillPercent(stream)) {
    Notify(generation, kAudioBuffering, static_cast<platform::LPARAM>(*percent));
  }
  SendHeaderValues(stream, generation, false);
}

void TVAudio::Shared::ParseMeta(const char* meta, std::uint64_t generation) {
  if (!meta) return;
  const std::optional<std::string> title = StreamTitleOf(meta);
  if (!title) return;
  Notify(generation, kAudioTitle, reinterpret_cast<platform::LPARAM>(title->c_str()));
}
