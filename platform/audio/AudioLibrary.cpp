/*
 * Puts a C interface of numeric handles in front of UrlStream objects. Creating a stream connects
 * it, following playlists where the address leads to one, and only then enters it in a shared
 * table; later calls look the handle up there and work on the stream after the table's lock is
 * released. BASS_Init must succeed before a stream can be created, while options may be set
 * earlier. Each thread keeps its own error code.
 */
#include "platform/audio/AudioLibrary.h"

#include <curl/curl.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>

#include "core/ThreadSafety.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/CallbackQueue.h"
#include "platform/audio/UrlStream.h"

namespace {

// This library's own version in the low word.
constexpr DWORD kVersion = (BASSVERSION << 16) | 0x0001;

struct Library {
  // Any thread may call in.
  awc::Mutex mutex;
  // Shared ownership lets a call that has found a stream finish with it while another thread
  // removes the handle.
  std::map<HSTREAM, std::shared_ptr<audio::UrlStream>> streams AWC_GUARDED_BY(mutex);
  bool initialized AWC_GUARDED_BY(mutex) = false;
  std::atomic<HSTREAM> next_handle{1};
  // The settings are atomics, so they are read and changed without the mutex.
  std::atomic<DWORD> timeout_ms{5000};
  std::atomic<DWORD> prebuffer_percent{75};
  std::atomic<DWORD> reconnect_ms{30000};
};

// Never destroyed: streams' threads may still run while the program exits.
Library& TheLibrary() {
  static Library* library = new Library;
  return *library;
}

thread_local int last_error = BASS_OK;
thread_local std::string last_cause;

// The 0 returned serves as false for BOOL calls and as the invalid handle for those that return an
// HSTREAM or HSYNC.
BOOL Fail(int error) {
  last_error = error;
  return 0;
}

BOOL Succeed() {
  last_error = BASS_OK;
  return 1;
}

std::shared_ptr<audio::UrlStream> FindStream(DWORD handle) {
  Library& library = TheLibrary();
  awc::MutexLock lock(library.mutex);
  auto found = library.streams.find(handle);
  return found == library.streams.end() ? nullptr : found->second;
}

// Failed attempts use up handles too: if the first address opened is an HLS playlist, its fetch
// takes 1 and the stream that plays gets 2.
HSTREAM NewHandle() {
  HSTREAM handle = TheLibrary().next_handle++;
  if (handle == 0) handle = TheLibrary().next_handle++;  // 0 means failure; skip it after a wrap
  return handle;
}

// Taken anew for each UrlStream, so an option changed while a playlist is being tried counts from
// its next entry on.
audio::StreamSettings CurrentSettings() {
  const Library& library = TheLibrary();
  return {.timeout_ms = static_cast<long>(library.timeout_ms.load()),
          .reconnect_ms = static_cast<long>(library.reconnect_ms.load())};
}

// A failed stream's cause in words: its connection's, else what the error code stands for.
std::string CauseOf(const audio::UrlStream& stream, int error) {
  if (std::string cause = stream.FailureCause(); !cause.empty()) return cause;
  switch (error) {
    case BASS_ERROR_TIMEOUT:
      return "no answer";
    case BASS_ERROR_FILEFORM:
      return "not an audio stream";
    case BASS_ERROR_CODEC:
      return "no decoder for the stream";
    default:
      return "no connection";
  }
}

// The stream that url plays: url itself, or the first entry of its playlist that plays (depth
// counts the playlists on the way). Null with error and cause set when none does.
std::shared_ptr<audio::UrlStream> OpenStation(const std::string& url, int depth, int& error,
                                              std::string& cause) {
  auto stream = std::make_shared<audio::UrlStream>(NewHandle(), url, CurrentSettings());
  error = stream->Connect();
  if (error == BASS_OK) return stream;
  // Freed but still referenced here, so the cause, playlist kind and entries can be read from it
  // below.
  stream->Free();
  cause = CauseOf(*stream, error);
  if (stream->FoundPlaylist() == audio::PlaylistKind::kHls) {
    // The playlist just read starts the HLS stream; it is not fetched again.
    auto hls = std::make_shared<audio::UrlStream>(NewHandle(), stream->FoundAddress(), CurrentSettings(),
                                                  stream->FoundText());
    error = hls->Connect();
    if (error == BASS_OK) return hls;
    hls->Free();
    cause = CauseOf(*hls, error);
    return nullptr;
  }
  if (stream->FoundPlaylist() != audio::PlaylistKind::kList) return nullptr;
  // A playlist that leads to no stream, however it fails, is named as such: its entries' own
  // causes may differ from one another.
  cause = "playlist without a playable entry";
  // Ends the recursion, also for playlists that name each other. Were the limit 2, playlists at
  // depths 0 and 1 would have their entries tried, and one at depth 2 would not.
  if (depth >= audio::kMaxPlaylistNesting) return nullptr;
  std::vector<std::string> entries = stream->FoundEntries();
  if (entries.size() > audio::kMaxPlaylistEntries) entries.resize(audio::kMaxPlaylistEntries);
  std::string entry_cause;
  for (const std::string& entry : entries) {
    // Entries are tried in order, each overwriting error, so when none plays the code is that of
    // the last one tried.
    if (auto played = OpenStation(entry, depth + 1, error, entry_cause)) return played;
  }
  // Without entries the loop set no error, and the code would still be the one from connecting to
  // the playlist itself.
  if (entries.empty()) error = BASS_ERROR_FILEFORM;
  return nullptr;
}

}  // namespace

DWORD BASS_GetVersion() { return kVersion; }

BOOL BASS_Init(int device, DWORD freq, DWORD /*flags*/, void* /*win*/, const void* /*clsid*/) {
  Library& library = TheLibrary();
  // Held to the end, so that of two threads initializing at once the second finds the work done
  // and gets BASS_ERROR_ALREADY.
  awc::MutexLock lock(library.mutex);
  if (library.initialized) return Fail(BASS_ERROR_ALREADY);
  if (device != -1 && device != 1) return Fail(BASS_ERROR_ILLPARAM);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  int error = audio::AudioOutput::Instance().Open(static_cast<int>(freq));
  // A rate the output refuses leaves initialized false, so a later call with another rate can
  // still succeed.
  if (error) return Fail(error);
  audio::CallbackQueue::Instance().Start();
  // Set last: BASS_StreamCreateURL refuses until then, so no stream starts before curl, the output
  // and the callback queue are up.
  library.initialized = true;
  return Succeed();
}

BOOL BASS_SetConfig(DWORD option, DWORD value) {
  Library& library = TheLibrary();
  switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
      library.timeout_ms = value;
      return Succeed();
    case BASS_CONFIG_NET_RECONNECT:
      library.reconnect_ms = value;
      return Succeed();
    case BASS_CONFIG_NET_PREBUF:
      // A percentage above 100 is stored as 100, which BASS_GetConfig then reports.
      library.prebuffer_percent = std::min<DWORD>(value, 100);
      return Succeed();
    default:
      return Fail(BASS_ERROR_ILLTYPE);
  }
}

DWORD BASS_GetConfig(DWORD option) {
  const Library& library = TheLibrary();
  DWORD value = 0;
  switch (option) {
    case BASS_CONFIG_NET_TIMEOUT:
      value = library.timeout_ms;
      break;
    case BASS_CONFIG_NET_RECONNECT:
      value = library.reconnect_ms;
      break;
    case BASS_CONFIG_NET_PREBUF:
      value = library.prebuffer_percent;
      break;
    default:
      // All bits set is also a value a time-out can be given, so only the error code tells the two
      // apart.
      Fail(BASS_ERROR_ILLTYPE);
      return static_cast<DWORD>(-1);
  }
  last_error = BASS_OK;
  return value;
}

HSTREAM BASS_StreamCreateURL(const char* url, DWORD /*offset*/, DWORD flags, DOWNLOADPROC* proc, void* user) {
  Library& library = TheLibrary();
  {
    // Locked for the check alone: connecting may block for seconds, and calls on other streams
    // must not wait for it.
    awc::MutexLock lock(library.mutex);
    if (!library.initialized) return Fail(BASS_ERROR_INIT);
  }
  last_cause.clear();
  if (!url || !*url) return Fail(BASS_ERROR_FILEOPEN);
  int error = BASS_OK;
  std::shared_ptr<audio::UrlStream> stream = OpenStation(url, 0, error, last_cause);
  if (!stream) return Fail(error);
  if ((flags & BASS_STREAM_STATUS) && proc) {
    // The lambda holds its own copy of the lines, and waiting for it keeps the promise that they
    // arrive before this call returns. After a playlist they are those of the stream that plays.
    audio::CallbackQueue::Instance().PostAndWait([lines = stream->HeaderLines(), proc, user] {
      for (const std::string& line : lines) proc(line.c_str(), 0, user);
    });
  }
  {
    awc::MutexLock lock(library.mutex);
    // From here on other calls can find the handle; during the header callbacks above it is not
    // yet live.
    library.streams[stream->Handle()] = stream;
  }
  last_error = BASS_OK;
  return stream->Handle();
}

DWORD BASS_StreamGetFilePosition(HSTREAM handle, DWORD mode) {
  auto stream = FindStream(handle);
  if (!stream) {
    Fail(BASS_ERROR_HANDLE);
    return kNoPosition;
  }
  // The modes run from 0 to 2 and DWORD is unsigned, so one comparison rejects every unknown mode.
  if (mode > BASS_FILEPOS_END) {
    Fail(BASS_ERROR_ILLTYPE);
    return kNoPosition;
  }
  last_error = BASS_OK;
  return stream->FilePosition(mode);
}

const char* BASS_ChannelGetTags(DWORD handle, DWORD tags) {
  auto stream = FindStream(handle);
  if (!stream) {
    Fail(BASS_ERROR_HANDLE);
    return nullptr;
  }
  const char* text = nullptr;
  if (tags == BASS_TAG_ICY) {
    text = stream->IcyTags();
  } else if (tags == BASS_TAG_META) {
    text = stream->MetaText();
  } else {
    Fail(BASS_ERROR_ILLTYPE);
    return nullptr;
  }
  last_error = text ? BASS_OK : BASS_ERROR_ILLTYPE;  // no such tags (yet)
  return text;
}

HSYNC BASS_ChannelSetSync(DWORD handle, DWORD type, QWORD /*param*/, SYNCPROC* proc, void* user) {
  auto stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE);
  if (type != BASS_SYNC_META && type != BASS_SYNC_STALL && type != BASS_SYNC_END)
    return Fail(BASS_ERROR_ILLTYPE);
  if (!proc) return Fail(BASS_ERROR_ILLPARAM);
  last_error = BASS_OK;
  return stream->AddSync(type, proc, user);
}

BOOL BASS_ChannelSetTap(DWORD handle, TAPPROC* proc, void* user) {
  auto stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE);
  // Unlike a sync's, a null proc is passed on, since it asks for the tap's removal.
  stream->SetTap(proc, user);
  return Succeed();
}

BOOL BASS_ChannelPlay(DWORD handle, BOOL /*restart*/) {
  auto stream = FindStream(handle);
  if (!stream) return Fail(BASS_ERROR_HANDLE);
  // Asked before playing, because the streams' own threads open the device later, too late for
  // this call to report a failure.
  if (!audio::AudioOutput::Instance().HasDevice()) return Fail(BASS_ERROR_DRIVER);
  // The pre-buffer share is read now, so a change made after the stream was created still counts.
  if (!stream->Play(audio::AudioOutput::Instance(), TheLibrary().prebuffer_percent))
    return Fail(BASS_ERROR_HANDLE);
  return Succeed();
}

BOOL BASS_StreamFree(HSTREAM handle) {
  std::shared_ptr<audio::UrlStream> stream;
  {
    Library& library = TheLibrary();
    awc::MutexLock lock(library.mutex);
    auto found = library.streams.find(handle);
    if (found == library.streams.end()) return Fail(BASS_ERROR_HANDLE);
    // Taken out of the table under the lock, so of two threads freeing one handle only one gets
    // the stream; Free then runs unlocked and holds up no other call.
    stream = std::move(found->second);
    library.streams.erase(found);
  }
  stream->Free();
  return Succeed();
}

BOOL BASS_SetVolume(DWORD volume) {
  // DWORD has no negative values, so the upper bound is the whole range check.
  if (volume > 100) return Fail(BASS_ERROR_ILLPARAM);
  if (!audio::AudioOutput::Instance().IsInitialized()) return Fail(BASS_ERROR_INIT);
  audio::AudioOutput::Instance().SetVolume(static_cast<int>(volume));
  return Succeed();
}

const char* BASS_ErrorGetCause() { return last_cause.c_str(); }

int BASS_ErrorGetCode() { return last_error; }
