// The player on the session bus as desktop media controls and media keys expect it: the two
// interfaces of MPRIS 2 at /org/mpris/MediaPlayer2, answering for the main window.
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

class TForm1;

// org.mpris.MediaPlayer2: identity, raising the window and quitting.
class TMprisRootAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
  Q_PROPERTY(bool CanQuit READ CanQuit)
  Q_PROPERTY(bool CanRaise READ CanRaise)
  Q_PROPERTY(bool HasTrackList READ HasTrackList)
  Q_PROPERTY(QString Identity READ Identity)
  Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
  Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
  Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)

 public:
  TMprisRootAdaptor(QObject* host, TForm1& form);

  bool CanQuit() const { return true; }
  bool CanRaise() const { return true; }
  bool HasTrackList() const { return false; }
  QString Identity() const;
  QString DesktopEntry() const;
  // What OpenUri opens: playlists from files, stations from the web.
  QStringList SupportedUriSchemes() const;
  QStringList SupportedMimeTypes() const;

 public slots:
  // Brings the window back from the tray or the taskbar and in front of the others.
  void Raise();
  void Quit();

 private:
  TForm1& form_;
};

// org.mpris.MediaPlayer2.Player: the transport of the bottom bar. A live stream cannot pause, so
// Pause stops it, as does PlayPause while something plays.
class TMprisPlayerAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
  Q_PROPERTY(QString PlaybackStatus READ PlaybackStatus)
  Q_PROPERTY(double Rate READ Rate WRITE SetRate)
  Q_PROPERTY(double MinimumRate READ Rate)
  Q_PROPERTY(double MaximumRate READ Rate)
  Q_PROPERTY(QVariantMap Metadata READ Metadata)
  Q_PROPERTY(double Volume READ Volume WRITE SetVolume)
  Q_PROPERTY(qlonglong Position READ Position)
  Q_PROPERTY(bool CanGoNext READ CanGoNext)
  Q_PROPERTY(bool CanGoPrevious READ CanGoNext)
  Q_PROPERTY(bool CanPlay READ Yes)
  Q_PROPERTY(bool CanPause READ No)
  Q_PROPERTY(bool CanSeek READ No)
  Q_PROPERTY(bool CanControl READ Yes)

 public:
  TMprisPlayerAdaptor(QObject* host, TForm1& form);

  QString PlaybackStatus() const;
  double Rate() const { return 1.0; }
  void SetRate(double) {}
  QVariantMap Metadata() const;
  // The volume slider's 0..100 as 0..1.
  double Volume() const;
  void SetVolume(double volume);
  qlonglong Position() const { return 0; }
  // The playing entry's list has another row to go to; with wrapping, in either direction.
  bool CanGoNext() const;
  bool Yes() const { return true; }
  bool No() const { return false; }

 public slots:
  void Play();
  void Stop();
  void Pause();
  void PlayPause();
  // The next or previous row of the list the playing entry came from plays.
  void Next();
  void Previous();
  // A live stream has nothing to seek in: these do nothing, as CanSeek says.
  void Seek(qlonglong) {}
  void SetPosition(const QDBusObjectPath&, qlonglong) {}
  // Plays an http(s) uri as a radio station; opens a file:// one as a playlist, as --playlist does.
  void OpenUri(const QString& uri);

 signals:
  void Seeked(qlonglong position);

 private:
  // Sends PropertiesChanged for the playback status and metadata, or for the volume.
  void AnnouncePlayback() const;
  void AnnounceVolume() const;

  TForm1& form_;
};

// The copy that runs takes the playlists of a later launch (files or addresses) through this
// interface, beside MPRIS, whose OpenUri plays an address rather than reading it as a playlist.
class TPlaylistHandOverAdaptor : public QDBusAbstractAdaptor {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.example.airwaveconsole.PlaylistHandOver")

 public:
  TPlaylistHandOverAdaptor(QObject* host, TForm1& form);
  // The interface's name, as the class declares it.
  static QString Interface();

 public slots:
  void OpenPlaylist(const QString& address);

 private:
  TForm1& form_;
};

// A stream title as MPRIS tells it: "Artist - Title" gives the artist and the rest; a title
// without that separator is all title.
struct SongParts {
  QString artist;
  QString title;
};
SongParts SplitStreamTitle(const QString& stream_title);

// The slider position an MPRIS volume stands for: 0..1 to 0..100, rounded, out-of-range values
// clamped to the ends.
int SliderPositionOf(double volume);
