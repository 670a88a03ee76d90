// tv_bench_player [--cold] URL SECONDS [GRAB.png]: shows the media player control (640x400, as on
// the TV tab, which starts loading the player as the tab does; --cold leaves that out, so that
// Play loads it), and half a second later, as a user's click would, plays URL. Prints
// "play_ns <epoch ns>", "play_block_ns <ns>" (how long Play held the main thread), then
// "first_frame_ns <epoch ns>" when the first video frame has been drawn, every second after
// that "frames <monotonic s> <frames drawn>", and "status <text>" on each state change; quits after
// SECONDS, optionally grabbing the picture.
#include <QApplication>
#include <QTimer>
#include <chrono>
#include <cstdio>

#include "platform/mediaplayer/TWindowsMediaPlayer.h"

namespace {

double MonotonicSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long long EpochNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  const bool cold = argc > 1 && QLatin1String(argv[1]) == QLatin1String("--cold");
  if (cold) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    std::fprintf(stderr, "usage: tv_bench_player [--cold] URL SECONDS [GRAB.png]\n");
    return 2;
  }
  const QString url = QString::fromLocal8Bit(argv[1]);
  const int seconds = QString::fromLocal8Bit(argv[2]).toInt();
  const QString grab_file = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();

  TWindowsMediaPlayer player;
  player.resize(640, 400);
  player.show();
  if (!cold) player.PreloadEngine();
  QObject::connect(&player, &TWindowsMediaPlayer::OnPlayStateChange, [&player](int) {
    std::printf("status %s\n", player.status().toUtf8().constData());
    std::fflush(stdout);
  });
  QObject::connect(&player, &TWindowsMediaPlayer::OnError, [&player] {
    std::printf("error %s\n", player.Error()->Item(0).errorDescription.toUtf8().constData());
    std::fflush(stdout);
  });

  // Counts the frames drawn once a second, so that a player that drops frames shows it.
  QTimer frame_count;
  frame_count.setInterval(1000);
  QObject::connect(&frame_count, &QTimer::timeout, [&player] {
    std::printf("frames %.3f %d\n", MonotonicSeconds(), player.framesShown());
    std::fflush(stdout);
  });

  // Polls finely only until the first frame, so that the watch costs nothing afterwards.
  QTimer first_frame_watch;
  first_frame_watch.setInterval(2);
  QObject::connect(&first_frame_watch, &QTimer::timeout, [&] {
    if (player.framesShown() < 1) return;
    std::printf("first_frame_ns %lld\n", EpochNs());
    std::fflush(stdout);
    first_frame_watch.stop();
    frame_count.start();
  });

  QTimer::singleShot(500, [&] {
    const long long play_ns = EpochNs();
    std::printf("play_ns %lld\n", play_ns);
    player.setURL(url);
    player.controls()->play();
    std::printf("play_block_ns %lld\n", EpochNs() - play_ns);
    first_frame_watch.start();
  });
  QTimer::singleShot(seconds * 1000, [&] {
    if (!grab_file.isEmpty()) player.grab().save(grab_file);
    application.quit();
  });
  return application.exec();
}
