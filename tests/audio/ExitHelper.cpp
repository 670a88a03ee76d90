// Starts a station, then leaves main while the worker waits for the window to take its first
// report: the program must end at once, with exit code 0.
#include <QCoreApplication>
#include <chrono>
#include <thread>

#include "playback/TVAudioUnit.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  QCoreApplication app(argc, argv);
  static TVAudio audio;
  audio.WindowHandle =
      platform::CreateMessageWindow([](unsigned, platform::WPARAM, platform::LPARAM) { return 0; });
  audio.Init();
  GlobalAudio = &audio;
  audio.Play(argv[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // no event loop: the worker waits
  return 0;
}
