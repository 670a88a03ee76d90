/*
 * Answers D-Bus calls by reading and driving the main window, and tells the bus when its state
 * changes. The adaptors keep no playback state: properties are read from the form's NowPlaying and
 * volume slider at each call, and commands go to the same form methods as its buttons. In the
 * other direction, the player adaptor listens to those two objects and sends a PropertiesChanged
 * signal through AnnounceChanged.
 */
#include "app/MprisAdaptors.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaClassInfo>
#include <QSlider>
#include <QUrl>
#include <algorithm>
#include <cmath>

#include "app/HandlerGuard.h"
#include "app/NowPlaying.h"
#include "app/Unit1.h"
#include "awc_build_config.h"

namespace {

const QString kObjectPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kPlayerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
// Paths under /org/mpris are reserved to the protocol, except its "no track" path.
const QString kTrackPathPrefix = QStringLiteral("/AirwaveConsole/track/");
const QString kNoTrack = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");

void AnnounceChanged(const QVariantMap& changed) {
  // QtDBus does not send this signal for an adaptor's properties by itself, so it is built by
  // hand. The empty list at the end says that no property was invalidated without its new value.
  QDBusMessage signal = QDBusMessage::createSignal(
      kObjectPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
  signal << kPlayerInterface << changed << QStringList();
  QDBusConnection::sessionBus().send(signal);
}

}  // namespace

SongParts SplitStreamTitle(const QString& stream_title) {
  static const QString kSeparator = QStringLiteral(" - ");
  const qsizetype at = stream_title.indexOf(kSeparator);
  // Splits at the first separator only: "A - B - C" gives artist "A" and title "B - C". A
  // separator at the very start or end, as in " - B" or "A - ", leaves the whole text as the
  // title.
  if (at <= 0 || at + kSeparator.size() >= stream_title.size()) return {{}, stream_title};
  return {stream_title.left(at).trimmed(), stream_title.mid(at + kSeparator.size()).trimmed()};
}

int SliderPositionOf(double volume) {
  if (!(volume > 0)) {  // also NaN
    return 0;
  }
  // The cap comes before the scaling, so even an infinite volume gives 100; 0.456 becomes 45.6 and
  // rounds to 46.
  return static_cast<int>(std::lround(std::min(volume, 1.0) * 100));
}

TMprisRootAdaptor::TMprisRootAdaptor(QObject* host, TForm1& form) : QDBusAbstractAdaptor(host), form_(form) {}

QString TMprisRootAdaptor::Identity() const { return QStringLiteral("AirwaveConsole"); }

QString TMprisRootAdaptor::DesktopEntry() const { return QString::fromLatin1(awc::build::kAppId); }

void TMprisRootAdaptor::Raise() {
  form_.showNormal();
  form_.raise();
  form_.activateWindow();
}

void TMprisRootAdaptor::Quit() { QApplication::quit(); }

QStringList TMprisRootAdaptor::SupportedUriSchemes() const {
  return {QStringLiteral("file"), QStringLiteral("http"), QStringLiteral("https")};
}

QStringList TMprisRootAdaptor::SupportedMimeTypes() const {
  return {QStringLiteral("audio/x-mpegurl"), QStringLiteral("audio/mpegurl"),
          QStringLiteral("application/x-mpegurl"), QStringLiteral("application/vnd.apple.mpegurl"),
          QStringLiteral("audio/x-scpls")};
}

TMprisPlayerAdaptor::TMprisPlayerAdaptor(QObject* host, TForm1& form)
    : QDBusAbstractAdaptor(host), form_(form) {
  // Main thread: both sources of change live in the window.
  connect(form_.NowPlaying, &TNowPlaying::Changed, this, [this] { AnnouncePlayback(); });
  // SetVolume moves this same slider, so a volume set over the bus is announced by this connection
  // too, and one that leaves the slider where it was announces nothing. The form must have both
  // objects before the adaptor is made.
  connect(form_.spSkinSlider1, &QSlider::valueChanged, this, [this] { AnnounceVolume(); });
}

QString TMprisPlayerAdaptor::PlaybackStatus() const {
  return form_.NowPlaying->IsPlaying() ? QStringLiteral("Playing") : QStringLiteral("Stopped");
}

QVariantMap TMprisPlayerAdaptor::Metadata() const {
  const TNowPlaying& playing = *form_.NowPlaying;
  if (!playing.IsPlaying()) {
    return {{QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(kNoTrack))}};
  }
  // A station's song title is the track; until the stream names one, and for channels and
  // trailers, the entry's own name is. The entry stays the album either way.
  const SongParts song = SplitStreamTitle(playing.Title());
  // The track id has to travel as an object path, not as a string, hence QDBusObjectPath; the
  // third play gets a path ending in /track/3. The title falls back to the entry's name also when
  // only blanks follow the separator.
  QVariantMap metadata{
      {QStringLiteral("mpris:trackid"),
       QVariant::fromValue(QDBusObjectPath(kTrackPathPrefix + QString::number(playing.Track())))},
      {QStringLiteral("xesam:title"), song.title.isEmpty() ? playing.Name() : song.title},
      {QStringLiteral("xesam:album"), playing.Name()},
      {QStringLiteral("xesam:url"), playing.Address()},
  };
  if (!song.artist.isEmpty()) {
    // The protocol defines the artist as a list of strings, even for one name.
    metadata.insert(QStringLiteral("xesam:artist"), QStringList{song.artist});
  }
  if (!playing.LogoUrl().isEmpty()) {
    metadata.insert(QStringLiteral("mpris:artUrl"), playing.LogoUrl());
  }
  return metadata;
}

double TMprisPlayerAdaptor::Volume() const { return form_.spSkinSlider1->value() / 100.0; }

void TMprisPlayerAdaptor::SetVolume(double volume) {
  form_.spSkinSlider1->setValue(SliderPositionOf(volume));
}

bool TMprisPlayerAdaptor::CanGoNext() const { return form_.HasNeighbour(); }

void TMprisPlayerAdaptor::Next() {
  RunHandler([this] { form_.PlayNeighbour(1); });
}

void TMprisPlayerAdaptor::Previous() {
  RunHandler([this] { form_.PlayNeighbour(-1); });
}

void TMprisPlayerAdaptor::OpenUri(const QString& uri) {
  const QUrl url(uri);
  RunHandler([this, &url, &uri] {
    if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
      form_.PlayAddress(uri.toStdString());
    } else if (url.isLocalFile()) {
      form_.OpenPlaylist(uri.toStdString());
    }
  });
}

TPlaylistHandOverAdaptor::TPlaylistHandOverAdaptor(QObject* host, TForm1& form)
    : QDBusAbstractAdaptor(host), form_(form) {}

QString TPlaylistHandOverAdaptor::Interface() {
  // Read from the class info so that the name is written in one place, the Q_CLASSINFO line.
  const QMetaObject& meta = staticMetaObject;
  return QString::fromLatin1(meta.classInfo(meta.indexOfClassInfo("D-Bus Interface")).value());
}

void TPlaylistHandOverAdaptor::OpenPlaylist(const QString& address) {
  RunHandler([this, &address] { form_.OpenPlaylist(address.toStdString()); });
}

void TMprisPlayerAdaptor::Play() {
  RunHandler([this] { form_.PlayButtonClick(); });
}

void TMprisPlayerAdaptor::Stop() {
  RunHandler([this] { form_.StopButtonClick(); });
}

void TMprisPlayerAdaptor::Pause() {
  // A Pause while nothing plays must not press the Stop button.
  if (form_.NowPlaying->IsPlaying()) {
    Stop();
  }
}

void TMprisPlayerAdaptor::PlayPause() {
  if (form_.NowPlaying->IsPlaying()) {
    Stop();
  } else {
    Play();
  }
}

// Runs on every change of NowPlaying, a new song title included, and sends all four values each
// time without working out which one changed. CanGoPrevious repeats CanGoNext because the list
// wraps.
void TMprisPlayerAdaptor::AnnouncePlayback() const {
  AnnounceChanged({{QStringLiteral("PlaybackStatus"), PlaybackStatus()},
                   {QStringLiteral("Metadata"), Metadata()},
                   {QStringLiteral("CanGoNext"), CanGoNext()},
                   {QStringLiteral("CanGoPrevious"), CanGoNext()}});
}

void TMprisPlayerAdaptor::AnnounceVolume() const { AnnounceChanged({{QStringLiteral("Volume"), Volume()}}); }
