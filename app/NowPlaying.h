// What the program plays at the moment, on whichever tab: kept by the main window for the desktop's
// media controls and the song notifications, which only read it.
#pragma once

#include <QObject>
#include <QString>
#include <string>

class TNowPlaying : public QObject {
  Q_OBJECT
 public:
  enum class Source { None, Radio, TV, Trailer };

  explicit TNowPlaying(QObject* parent = nullptr) : QObject(parent) {}

  // Play has handed name (the station, channel or trailer shown in its list) at address (its
  // stream's) to source's player; logo_address is where the entry's logo may be fetched from (a
  // directory station's favicon), empty for none.
  void Started(Source source, const QString& name, const QString& address,
               const std::string& logo_address = {});
  // Stop: nothing plays any more.
  void Stopped();
  // source's player gave up or reached the end on its own; nothing changes when another plays.
  // The entry and its logo are kept for Resumed.
  void Ended(Source source);
  // source's player plays again by itself after it ended: as before Ended, but for the title.
  // Nothing changes when anything was started or stopped since, or when it had not ended.
  void Resumed(Source source);
  // The song row's text; an empty title clears it.
  void SetTitle(const QString& title);
  // The logo fetched for the track'th play: logo_url, a file:// URL of a checked image. A logo
  // that arrives once that play has been stopped or replaced belongs to nothing shown and is
  // dropped.
  void SetLogo(int track, const QString& logo_url);

  bool IsPlaying() const { return source_ != Source::None; }
  Source PlayingSource() const { return source_; }
  const QString& Name() const { return name_; }
  const QString& Address() const { return address_; }
  const QString& Title() const { return title_; }
  // Grows with every Play, so that each entry played is a track of its own.
  int Track() const { return track_; }
  const std::string& LogoAddress() const { return logo_address_; }
  // Empty until the playing entry's logo has been fetched, and for entries without one.
  const QString& LogoUrl() const { return logo_url_; }

 signals:
  // Main thread, after any of the values above has changed.
  void Changed();

 private:
  Source source_ = Source::None;
  Source ended_ = Source::None;  // the player that ended on its own, until the next Started or Stopped
  QString name_;
  QString address_;
  QString title_;
  int track_ = 0;
  std::string logo_address_;
  QString logo_url_;
};
