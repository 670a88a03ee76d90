// Plays one station through TVAudio without the window and prints every notification it
// receives, with the milliseconds since launch:  awc_radio_harness URL [SECONDS] [VOLUME]
// Runs until SECONDS have passed (default: until killed). With AWC_RECORD_DIR set, it also
// records the station there, track by track, from the start.
#include <QCoreApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/RecorderTap.h"
#include "playback/TVAudioUnit.h"
#include "recording/StreamRecorder.h"

namespace {

const auto kLaunch = std::chrono::steady_clock::now();

long MillisecondsSinceLaunch() {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - kLaunch)
          .count());
}

// Main thread: the codes that carry text print it, code 2 its percentage.
platform::LRESULT PrintNotice(unsigned msg, platform::WPARAM code, platform::LPARAM lparam) {
  if (msg != WM_AUDIO_NOTIFY) return 0;
  const bool has_text = NoticeHasText(static_cast<unsigned>(code));
  if (has_text) {
    std::printf("%6ld ms  code %u  %s\n", MillisecondsSinceLaunch(), static_cast<unsigned>(code),
                reinterpret_cast<const char*>(lparam));
  } else {
    std::printf("%6ld ms  code %u  %ld\n", MillisecondsSinceLaunch(), static_cast<unsigned>(code),
                static_cast<long>(lparam));
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s URL [SECONDS] [VOLUME]\n", argv[0]);
    return 2;
  }
  QCoreApplication app(argc, argv);
  static TVAudio audio;
  audio.WindowHandle = platform::CreateMessageWindow(PrintNotice);
  audio.Init();
  GlobalAudio = &audio;
  audio.SetVolume(argc > 3 ? std::stoi(argv[3]) : 100);
  audio.Play(argv[1]);
  if (const char* folder = std::getenv("AWC_RECORD_DIR")) {
    audio.SetTap(std::make_shared<TRecorderTap>(recording::StreamRecorder::Start(
        {.folder = folder, .station = "Bench", .date = "2027-01-01", .title = "", .ogg_headers = ""},
        {.track_written = [](const std::filesystem::path&) {},
         .failed = [](const std::string& reason) { std::fprintf(stderr, "%s\n", reason.c_str()); },
         .finished = [] {}})));
  }
  if (argc > 2) {
    QTimer::singleShot(static_cast<int>(std::stod(argv[2]) * 1000), &app, [&] {
      audio.Stop();
      app.quit();
    });
  }
  return app.exec();
}
