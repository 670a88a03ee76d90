/*
 * Runs the engine with its sound going through a named pipe into a capture file, which tests
 * measure by byte offset for level, pitch and gaps. A detached thread copies the pipe, while the
 * engine's notifications reach Record on the main thread as the Qt event loop runs, so tests wait
 * with PumpUntil rather than sleep. Start comes first, since it sets the capture path and creates
 * the application and window the rest relies on. EngineTest then brackets each test with a stopped
 * engine and a thread count.
 */
#include "tests/audio/AudioTestHarness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/support/WaitUntil.h"

namespace {

std::vector<Notice> notices;
std::function<void(const Notice&)> notice_hook;
std::string capture_path;
// Atomic because the capture thread writes it while tests read it; the notices and the hook need
// no lock, as they stay on the main thread.
std::atomic<bool> device_open{false};

const std::string& CapturePath() { return capture_path; }

// SDL's disk driver writes the device's output to a named pipe, opened anew each time the device
// opens; this thread appends all of it to the capture file, so that offsets into the capture stay
// valid across openings, and tells whether the device is open (a writer holds the pipe). The capture
// file is emptied before this thread starts, so a size read at once is never a previous run's.
void KeepCapturing(std::string pipe_path) {
  const int capture = ::open(CapturePath().c_str(), O_WRONLY | O_APPEND);
  char chunk[16384];
  while (true) {
    const int pipe = ::open(pipe_path.c_str(), O_RDONLY);  // waits for the device to open
    if (pipe < 0) return;
    device_open = true;
    ssize_t count = 0;
    // read() returns 0 once the last writer has closed the pipe. The flag falls only after that,
    // so when it turns false the sound of that opening is already in the file.
    while ((count = ::read(pipe, chunk, sizeof chunk)) > 0) {
      if (::write(capture, chunk, static_cast<std::size_t>(count)) != count) return;
    }
    device_open = false;
    ::close(pipe);
  }
}

// Main thread.
platform::LRESULT Record(unsigned msg, platform::WPARAM code, platform::LPARAM lparam) {
  if (msg != WM_AUDIO_NOTIFY) return 0;
  const bool has_text = NoticeHasText(static_cast<unsigned>(code));
  // For notices with text, lparam is a pointer to a C string, copied here so that the record does
  // not depend on it after the call; otherwise it is the number itself.
  Notice notice{static_cast<AudioNotice>(code),
                has_text ? std::string(reinterpret_cast<const char*>(lparam)) : std::to_string(lparam)};
  notices.push_back(notice);
  // The hook gets the local copy, so it may clear Notices() without losing its argument.
  if (notice_hook) notice_hook(notice);
  return 0;
}

}  // namespace

void AudioTestHarness::Start(const std::string& name) {
  const std::string folder = AWC_BINARY_DIR "/test-runtime/" + name;
  capture_path = folder + "/capture.raw";
  const std::string pipe_path = folder + "/device.pipe";
  std::filesystem::create_directories(folder);
  // mkfifo fails if the path exists, so a pipe left by an earlier run has to go first.
  std::filesystem::remove(pipe_path);
  if (::mkfifo(pipe_path.c_str(), 0600) != 0) std::abort();
  // This also creates the file, which KeepCapturing opens without O_CREAT.
  std::ofstream(capture_path, std::ios::binary | std::ios::trunc).close();
  std::thread(KeepCapturing, pipe_path).detach();  // lives as long as the process
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", pipe_path.c_str(), 1);
  // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
  static int argc = 1;
  static std::string program = name;
  static char* argv[] = {program.data(), nullptr};
  new QCoreApplication(argc, argv);  // lives as long as the process
  TVAudio& engine = Engine();
  engine.WindowHandle = platform::CreateMessageWindow(Record);
  engine.Init();
  GlobalAudio = &engine;
}

TVAudio& AudioTestHarness::Engine() {
  static TVAudio* engine = new TVAudio;  // workers may outlive the tests
  return *engine;
}

std::vector<Notice>& AudioTestHarness::Notices() { return notices; }

// The hook stays set from test to test until replaced; an empty function turns it off.
void AudioTestHarness::OnNotice(std::function<void(const Notice&)> hook) { notice_hook = std::move(hook); }

bool AudioTestHarness::PumpUntil(const std::function<bool()>& done, int ms) {
  // Each pause between checks runs a nested event loop for 10 ms, which lets notifications arrive
  // during the wait.
  return awc_test::WaitUntil(done, std::chrono::milliseconds(ms), [] {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec();
  });
}

void AudioTestHarness::Pump(int ms) {
  PumpUntil([] { return false; }, ms);
}

std::string AudioTestHarness::Trace(const std::vector<Notice>& list) {
  std::string trace;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const Notice& notice = list[i];
    bool folded = notice.code == kAudioBuffering || notice.code == kAudioDownloadStatus;
    // Only the direct predecessor counts, so another notice splits a run: codes 2, 2, 3 with text
    // "name", 2 give "2+ 3[name] 2+".
    if (folded && i > 0 && list[i - 1].code == notice.code) continue;
    if (!trace.empty()) trace += ' ';
    trace += std::to_string(notice.code);
    if (folded) {
      trace += '+';
    } else if (NoticeHasText(notice.code)) {
      trace += '[' + notice.text + ']';
    }
  }
  return trace;
}

bool AudioTestHarness::Has(AudioNotice code) {
  for (const Notice& notice : notices) {
    if (notice.code == code) return true;
  }
  return false;
}

// Includes the calling thread and the capture thread, so the figure only means something against a
// baseline.
int AudioTestHarness::ThreadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

bool AudioTestHarness::DeviceOpen() { return device_open; }

std::uintmax_t AudioTestHarness::CaptureSize() {
  std::error_code error;
  std::uintmax_t size = std::filesystem::file_size(CapturePath(), error);
  return error ? 0 : size;
}

std::vector<std::int16_t> AudioTestHarness::CaptureLeft(std::uintmax_t offset) {
  std::ifstream in(CapturePath(), std::ios::binary);
  // Rounds down to a whole frame, 10 to 8 for example, so that left and right are not swapped. An
  // incomplete frame at the end is left out.
  in.seekg(static_cast<std::streamoff>(offset / 4 * 4));
  std::vector<std::int16_t> left;
  std::int16_t frame[2];
  while (in.read(reinterpret_cast<char*>(frame), sizeof frame)) left.push_back(frame[0]);
  return left;
}

HarnessEnvironment::HarnessEnvironment(std::string name, Options options)
    : name_(std::move(name)), options_(std::move(options)) {}

void HarnessEnvironment::SetUp() {
  AudioTestHarness::Start(name_);
  // Applied once engine.Init() has returned.
  for (const auto& [option, value] : options_) BASS_SetConfig(option, value);
}

void EngineTest::SetUp() {
  AudioTestHarness::Engine().Stop();
  // Gives notices still under way from Stop() time to arrive before the list is cleared.
  AudioTestHarness::Pump(50);
  baseline_threads = AudioTestHarness::ThreadCount();
  AudioTestHarness::Notices().clear();
}

void EngineTest::TearDown() {
  AudioTestHarness::Engine().Stop();
  // Fewer threads than before also pass, since one counted in the baseline may have ended
  // meanwhile.
  EXPECT_TRUE(AudioTestHarness::PumpUntil([&] { return AudioTestHarness::ThreadCount() <= baseline_threads; },
                                          kWaitMs))
      << AudioTestHarness::ThreadCount() << " threads, " << baseline_threads << " before";
}

double Rms(const std::vector<std::int16_t>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  // Summed as double because two squares of -32768 already exceed a 32-bit int.
  for (std::int16_t sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

double FrequencyOf(const std::vector<std::int16_t>& samples) {
  int crossings = 0;
  for (std::size_t i = 1; i < samples.size(); ++i) {
    if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
  }
  // A tone crosses zero twice per period: 880 crossings in 44100 samples give 440 Hz. Zero itself
  // counts as positive.
  return samples.empty() ? 0 : crossings / 2.0 * kSampleRate / static_cast<double>(samples.size());
}

double LongestSilenceMs(const std::vector<std::int16_t>& samples) {
  constexpr int kSilentLevel = 64;
  std::size_t longest = 0;
  std::size_t run = 0;
  for (std::int16_t sample : samples) {
    // One sample at 64 or above, either sign, ends the run; 441 quiet samples in a row make 10 ms.
    run = std::abs(sample) < kSilentLevel ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return static_cast<double>(longest) * 1000.0 / kSampleRate;
}
