/*
 * Generates the media the tests play, serves it over local HTTP, and waits for results while Qt
 * events keep running. The first call of MediaServer::Get() starts the server on the folder and
 * then fills it, so a failing ffmpeg throws out of whichever test asks first.
 */
#include "tests/mediaplayer/MediaTestSupport.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/WaitUntil.h"

std::filesystem::path MediaFolder() {
  static const std::filesystem::path folder = [] {
    // The process id in the path keeps test programs that run at the same time out of each other's
    // files.
    std::filesystem::path path =
        std::filesystem::path(AWC_BINARY_DIR) / "test-media" / "mediaplayer" / std::to_string(getpid());
    std::filesystem::create_directories(path);
    return path;
  }();
  return folder;
}

void RunFfmpeg(const std::string& args) {
  const std::string command = "ffmpeg -hide_banner -loglevel error -nostdin -y " + args;
  if (std::system(command.c_str()) != 0) throw std::runtime_error("ffmpeg failed: " + command);
}

MediaServer& MediaServer::Get() {
  static MediaServer media;
  return media;
}

MediaServer::MediaServer() : server_(MediaFolder()) {
  const std::filesystem::path folder = MediaFolder();
  // The blue box starts at y=120 of 240, which leaves the top half red. With -g 25 at 25 fps there
  // is a keyframe at least once a second.
  RunFfmpeg(
      "-f lavfi -i color=c=red:s=320x240:r=25:d=3 -f lavfi -i sine=f=440:d=3 "
      "-vf drawbox=x=0:y=120:w=320:h=120:color=blue:t=fill "
      "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 25 -c:a aac -movflags +faststart " +
      (folder / "clip.mp4").string());
  std::filesystem::copy_file(std::filesystem::path(AWC_FIXTURES_DIR) / "mediaplayer" / "not-a-video.mp4",
                             folder / "not-a-video.mp4", std::filesystem::copy_options::overwrite_existing);
}

std::string RefusedUrl() {
  // A port the system just handed out and that is closed again refuses connections.
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  // The zeroed port makes bind pick a free one, which getsockname then reads back.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/channel.mp4";
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms) {
  return awc_test::WaitUntil(done, std::chrono::milliseconds(timeout_ms), [] {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(2);
  });
}

void ProcessEventsFor(int ms) {
  // The condition never holds, so the wait runs its full time.
  WaitUntil([] { return false; }, ms);
}

bool PlayerLibraryMapped() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libmpv");
}
