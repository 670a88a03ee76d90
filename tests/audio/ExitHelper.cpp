// A program around the engine for what must be seen from outside the process:
//   audio_exit_helper URL        starts URL, then leaves main while the worker waits for the
//                                window to take its first report: it must end at once, exit code 0
//   audio_exit_helper URL term   after Init, SIGTERM must still end it
// It asks for a sound driver that does not exist: the program must start all the same rather than
// end (exit code 3). Exit code 5: the worker never sent its first report.
#include <QCoreApplication>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/dialogs/PlatformDialogs.h"
#include "playback/TVAudioUnit.h"
#include "tests/support/QueueWatcher.h"
#include "tests/support/WaitUntil.h"

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  platform::SetTerminateSink([](int) { std::_Exit(3); });
  // The main thread never runs its event loop here; its dispatcher only tells when the worker's
  // first report has been queued for it.
  auto* watcher = new awc_test::QueueWatcher;
  QCoreApplication::setEventDispatcher(watcher);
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
  const int queuedBefore = watcher->WakeUps();
  audio.Play(argv[1]);
  // Leaves main only once the worker waits for the window to take its first report.
  if (!awc_test::WaitUntil([&] { return watcher->WakeUps() > queuedBefore; })) return 5;
  return 0;
}
