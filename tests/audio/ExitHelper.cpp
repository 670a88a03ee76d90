// A program around the engine for what must be seen from outside the process:
//   audio_exit_helper URL        starts URL, then leaves main while the worker waits for the
//                                window to take its first report: it must end at once, exit code 0
//   audio_exit_helper URL term   after Init, SIGTERM must still end it
// It asks for a sound driver that does not exist: the output must fall back to the silent one
// rather than end the program (exit code 3).
#include <QCoreApplication>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/dialogs/PlatformDialogs.h"
#include "playback/TVAudioUnit.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  platform::SetTerminateSink([](int) { std::_Exit(3); });
  QCoreApplication app(argc, argv);
  static TVAudio audio;
  audio.WindowHandle =
      platform::CreateMessageWindow([](unsigned, platform::WPARAM, platform::LPARAM) { return 0; });
  audio.Init();
  GlobalAudio = &audio;
  if (argc > 2 && std::strcmp(argv[2], "term") == 0) {
    std::raise(SIGTERM);
    return 4;
  }
  audio.Play(argv[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // no event loop: the worker waits
  return 0;
}
