// What the program plays at the moment, on whichever tab: kept by the main window for the desktop's
// media controls and the song notifications, which only read it.
#pragma once

#include <QObject>
#include <QString>

class TNowPlaying : public QObject {
  Q_OBJECT
 public:
  enum class Source { None, Radio, TV, Trailer };

  explicit TNowPlaying(QObject* parent = nullptr) : QObject(parent) {}

  // Play has handed name (the station, channel or trailer shown in its list) to source's player.
  void Started(Source source, const QString& name);
  // Stop: nothing plays any more.
  void Stopped();
  // source's player gave up or reached the end on its own; nothing changes when another plays.
  void Ended(Source source);
  // The song row's text; an empty title clears it.
  void SetTitle(const QString& title);

  bool IsPlaying() const { return source_ != Source::None; }
  Source PlayingSource() const { return source_; }
  const QString& Name() const { return name_; }
  const QString& Title() const { return title_; }
  // Grows with every Play, so that each entry played is a track of its own.
  int Track() const { return track_; }

 signals:
  // Main thread, after any of the values above has changed.
  void Changed();

 private:
  Source source_ = Source::None;
  QString name_;
  QString title_;
  int track_ = 0;
};
