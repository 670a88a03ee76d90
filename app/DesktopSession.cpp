#include "app/DesktopSession.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "app/MprisAdaptors.h"
#include "app/NowPlaying.h"
#include "app/SongNotifier.h"
#include "app/Unit1.h"
#include "stations/LogoFetcher.h"

namespace {

constexpr int kRaiseTimeoutMs = 5000;

// The running copy's lock, in the program's folder of the user's runtime folder. The descriptor
// stays open for the whole run: the lock goes with the process, however it ends.
InstanceClaim ClaimInstanceLock() {
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (runtime.isEmpty()) return InstanceClaim::NoBus;
  const std::string folder = QFile::encodeName(runtime).toStdString() + "/airwaveconsole";
  ::mkdir(folder.c_str(), 0700);
  const int lock = ::open((folder + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock < 0) return InstanceClaim::NoBus;
  if (::flock(lock, LOCK_EX | LOCK_NB) == 0) return InstanceClaim::Owned;
  ::close(lock);
  return InstanceClaim::OtherRunning;
}

}  // namespace

QString HandOverAddress(const std::string& playlist) {
  const QString address = QString::fromStdString(playlist);
  const QUrl url(address);
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https") || url.isLocalFile()) {
    return address;
  }
  return QUrl::fromLocalFile(QFileInfo(QFile::decodeName(playlist.c_str())).absoluteFilePath())
      .toString(QUrl::FullyEncoded);
}

InstanceClaim ClaimInstance(const std::vector<std::string>& playlists) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return ClaimInstanceLock();
  }
  const QString name = QString::fromLatin1(kMprisServiceName);
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = bus.interface()->registerService(
      name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (!claim.isValid()) {
    // A bus that refuses the request leaves nothing to share the name with.
    return InstanceClaim::NoBus;
  }
  if (claim.value() == QDBusConnectionInterface::ServiceRegistered) {
    return InstanceClaim::Owned;
  }
  // The running copy may still be starting and not answer yet; it shows its window anyway then.
  for (const std::string& playlist : playlists) {
    QDBusMessage open =
        QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                       TPlaylistHandOverAdaptor::Interface(), QStringLiteral("OpenPlaylist"));
    open << HandOverAddress(playlist);
    bus.call(open, QDBus::Block, kRaiseTimeoutMs);
  }
  bus.call(QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                          QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")),
           QDBus::Block, kRaiseTimeoutMs);
  return InstanceClaim::OtherRaised;
}

TDesktopSession::TDesktopSession(TForm1& form, std::filesystem::path logo_folder)
    : form_(form), logo_folder_(std::move(logo_folder)) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return;
  }
  new TMprisRootAdaptor(this, form);
  new TMprisPlayerAdaptor(this, form);
  new TPlaylistHandOverAdaptor(this, form);
  bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
  new TSongNotifier(form, *form.NowPlaying, this);
  // Main thread, from the window's handlers.
  connect(form.NowPlaying, &TNowPlaying::Changed, this, [this] { FetchLogo(); });
}

TDesktopSession::~TDesktopSession() = default;

void TDesktopSession::FetchLogo() {
  const TNowPlaying& playing = *form_.NowPlaying;
  if (playing.Track() == asked_track_) {
    return;
  }
  asked_track_ = playing.Track();
  if (!playing.IsPlaying() || playing.LogoAddress().empty()) {
    return;
  }
  if (!logos_) {
    logos_ = std::make_unique<awc::stations::LogoFetcher>(logo_folder_);
  }
  const int track = asked_track_;
  // The fetcher's worker: the answer goes to the main thread, where the play it was asked for
  // may have been replaced by another meanwhile.
  logos_->Request(playing.LogoAddress(), [this, track](std::optional<std::filesystem::path> logo) {
    if (!logo) {
      return;
    }
    const QString url = QUrl::fromLocalFile(QFile::decodeName(logo->c_str())).toString(QUrl::FullyEncoded);
    mailbox_.Post([this, track, url] { form_.NowPlaying->SetLogo(track, url); });
  });
}
