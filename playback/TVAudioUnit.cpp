#include "playback/TVAudioUnit.h"

#include <cstring>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "playback/StreamTitle.h"

TVAudio* GlobalAudio = nullptr;

struct TVAudio::Shared {
  // Guards every field below, shared by the main thread, the worker and the library's threads.
  std::mutex StateLock;
  // Advanced by every Stop; a worker acts only while the generation it was started with is
  // current, which is how Stop abandons it without waiting.
  std::uint64_t Generation = 0;
  std::thread::id ThreadHandle;  // the running worker; empty when none runs
  HSTREAM Stream = 0;            // the stream most recently created by a current worker
  platform::HWND WindowHandle = nullptr;
  // The engine's own window: notices pass through it on the main thread, where those of an
  // abandoned worker are dropped, even when they were already waiting when Stop ran.
  platform::HWND RelayWindow = nullptr;

  // Worker thread: one station from connecting to playing, on behalf of generation.
  void StreamWorker(const std::string& url, std::uint64_t generation);
  // Sends the title in meta as code 7 on behalf of generation; a null meta sends nothing.
  void ParseMeta(const char* meta, std::uint64_t generation);
  // Any thread. Sends code to the window through RelayWindow, blocking until it is handled.
  void Notify(std::uint64_t generation, unsigned code, platform::LPARAM lparam);
  bool IsCurrent(std::uint64_t generation);
  // The worker's last step: it no longer runs, unless it was abandoned and another one does.
  void WorkerEnded(std::uint64_t generation);
  // Main thread. Passes a notice on to WindowHandle unless its worker has been abandoned.
  platform::LRESULT RelayNotice(unsigned msg, platform::WPARAM code, platform::LPARAM notice);
  // Main thread. Abandons the worker; returns the stream to free.
  HSTREAM Abandon();
};

namespace {

// A notice on its way to the relay window; it lives on the sender's stack while the send blocks.
struct Notice {
  std::uint64_t generation;
  platform::LPARAM lparam;
};

// The engine and generation of the worker that runs on this thread; null on every other
// thread, whose status texts therefore never reach a window.
thread_local TVAudio::Shared* worker_state = nullptr;
thread_local std::uint64_t worker_generation = 0;

constexpr DWORD kNoPosition = 0xFFFFFFFF;
constexpr DWORD kStartPercent = 76;

// Every engine's shared part, for the library's threads to find the one a stream belongs to.
std::mutex engines_mutex;  // guards engines
std::vector<TVAudio::Shared*>& Engines() {
  static auto* engines = new std::vector<TVAudio::Shared*>;
  return *engines;
}

}  // namespace

struct TVAudioCallbacks {
  // The thread that runs BASS_StreamCreateURL: the worker.
  static void DownloadProc(const void* buffer, DWORD length, DWORD /*user*/) {
    if (!buffer || length != 0 || !worker_state) return;
    worker_state->Notify(worker_generation, 8, reinterpret_cast<platform::LPARAM>(buffer));
  }

  // A thread of the audio library. Titles of a stream that is no longer an engine's are dropped.
  static void MetaSyncProc(HSYNC /*sync*/, DWORD channel, std::uintptr_t data, DWORD /*user*/) {
    TVAudio::Shared* owner = nullptr;
    std::uint64_t generation = 0;
    {
      std::lock_guard engines_lock(engines_mutex);
      for (TVAudio::Shared* state : Engines()) {
        std::lock_guard lock(state->StateLock);
        if (channel != 0 && channel == state->Stream) {
          owner = state;
          generation = state->Generation;
        }
      }
    }
    if (owner) owner->ParseMeta(reinterpret_cast<const char*>(data), generation);
  }
};

TVAudio::TVAudio() : State(new Shared) {
  std::lock_guard lock(engines_mutex);
  Engines().push_back(State);
}

TVAudio::~TVAudio() { BASS_StreamFree(State->Abandon()); }

void TVAudio::Init() {
  {
    std::lock_guard lock(State->StateLock);
    State->Stream = 0;
    State->ThreadHandle = {};
    State->WindowHandle = WindowHandle;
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
  if (!State->RelayWindow) {
    State->RelayWindow = platform::CreateMessageWindow(
        [state = State](unsigned msg, platform::WPARAM code, platform::LPARAM notice) {
          return state->RelayNotice(msg, code, notice);
        });
  }
}

void TVAudio::ShowError(const std::string& text) {
  platform::ShowMessage(text + "\r\n(error code: " + std::to_string(BASS_ErrorGetCode()) + ")",
                        platform::MessageBoxKind::OwnedNoTitle);
}

void TVAudio::Play(const std::string& url) {
  std::string copy = url;
  Stop();
  std::lock_guard lock(State->StateLock);
  const std::uint64_t generation = State->Generation;
  std::thread worker(
      [state = State, copy = std::move(copy), generation] { state->StreamWorker(copy, generation); });
  State->ThreadHandle = worker.get_id();
  worker.detach();
}

void TVAudio::Stop() { BASS_StreamFree(State->Abandon()); }

void TVAudio::SetVolume(int level) { BASS_SetVolume(static_cast<DWORD>(level)); }

HSTREAM TVAudio::Shared::Abandon() {
  std::lock_guard lock(StateLock);
  ++Generation;
  ThreadHandle = {};
  return Stream;
}

void TVAudio::Shared::Notify(std::uint64_t generation, unsigned code, platform::LPARAM lparam) {
  Notice notice{generation, lparam};
  platform::SendMessageA(RelayWindow, WM_AUDIO_NOTIFY, code, reinterpret_cast<platform::LPARAM>(&notice));
}

platform::LRESULT TVAudio::Shared::RelayNotice(unsigned msg, platform::WPARAM code, platform::LPARAM notice) {
  if (msg != WM_AUDIO_NOTIFY) return 0;
  const auto* received = reinterpret_cast<const Notice*>(notice);
  if (!IsCurrent(received->generation)) return 0;
  return platform::SendMessageA(WindowHandle, WM_AUDIO_NOTIFY, code, received->lparam);
}

bool TVAudio::Shared::IsCurrent(std::uint64_t generation) {
  std::lock_guard lock(StateLock);
  return generation == Generation;
}

void TVAudio::Shared::WorkerEnded(std::uint64_t generation) {
  std::lock_guard lock(StateLock);
  if (generation == Generation) ThreadHandle = {};
}

void TVAudio::Shared::StreamWorker(const std::string& url, std::uint64_t generation) {
  worker_state = this;
  worker_generation = generation;
  Notify(generation, 0, 0);
  const HSTREAM stream =
      BASS_StreamCreateURL(url.c_str(), 0, BASS_STREAM_STATUS, &TVAudioCallbacks::DownloadProc, 0);
  bool abandoned = false;
  {
    std::lock_guard lock(StateLock);
    abandoned = generation != Generation;
    if (!abandoned) Stream = stream;
  }
  if (abandoned) {
    BASS_StreamFree(stream);
    return;
  }
  if (stream == 0) {
    Notify(generation, 1, 0);
    WorkerEnded(generation);
    return;
  }

  // No pause between passes: each waits for the window to handle its report. An end position of
  // 0 (a download that ended with nothing left to play) leaves the loop like a failed call.
  while (true) {
    if (!IsCurrent(generation)) return;  // Stop has freed the stream
    const DWORD end = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_END);
    if (end == kNoPosition || end == 0) break;
    const DWORD download = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_DOWNLOAD);
    const DWORD current = BASS_StreamGetFilePosition(stream, BASS_FILEPOS_CURRENT);
    const DWORD percent = static_cast<DWORD>((download - current) * 100u) / end;
    Notify(generation, 2, static_cast<platform::LPARAM>(percent));
    if (percent >= kStartPercent) break;
  }

  if (const char* line = BASS_ChannelGetTags(stream, BASS_TAG_ICY)) {
    for (; *line; line += std::strlen(line) + 1) {
      if (std::strncmp(line, "icy-name:", 9) == 0) {
        Notify(generation, 3, reinterpret_cast<platform::LPARAM>(line + 9));
      } else if (std::strncmp(line, "icy-br:", 7) == 0) {
        const std::string bitrate = std::string("bitrate: ") + (line + 7);
        Notify(generation, 4, reinterpret_cast<platform::LPARAM>(bitrate.c_str()));
      }
    }
  }
  ParseMeta(BASS_ChannelGetTags(stream, BASS_TAG_META), generation);
  BASS_ChannelSetSync(stream, BASS_SYNC_META, 0, &TVAudioCallbacks::MetaSyncProc, 0);
  if (IsCurrent(generation)) BASS_ChannelPlay(stream, 0);
  WorkerEnded(generation);
}

void TVAudio::Shared::ParseMeta(const char* meta, std::uint64_t generation) {
  if (!meta) return;
  const std::optional<std::string> title = StreamTitleOf(meta);
  if (!title) return;
  Notify(generation, 7, reinterpret_cast<platform::LPARAM>(title->c_str()));
}
