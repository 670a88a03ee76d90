// Desktop notifications of the song titles a station sends while the main window is out of sight
// (in the tray or minimized), through the desktop's notification service. Each one replaces the one
// before, so that a station playing for hours leaves one notification, not a stack.
#pragma once

#include <QObject>
#include <QString>

class QWidget;
class TNowPlaying;

class TSongNotifier : public QObject {
  Q_OBJECT
 public:
  // window is the main window whose visibility decides; playing is its record of what plays.
  TSongNotifier(QWidget& window, const TNowPlaying& playing, QObject* parent = nullptr);

 private:
  void PlayingChanged();
  // Sends the pending notification once the call before it has been answered.
  void SendPending();
  void AskCapabilities();

  QWidget& window_;
  const TNowPlaying& playing_;
  // The title last seen, shown or not, so that a repeated title is no news.
  QString last_title_;
  int last_track_ = 0;
  // The service's id of our last notification, 0 for none; the next one replaces it.
  uint notification_id_ = 0;
  // Whether the service reads markup in the body; asked before the first notification.
  enum class Markup { Unknown, Yes, No };
  Markup markup_ = Markup::Unknown;
  // One call at a time, so that each notification carries the id of the one it replaces; titles
  // that arrive meanwhile leave only the latest pending, which would replace the others anyway.
  bool call_in_flight_ = false;
  bool has_pending_ = false;
  QString pending_summary_;
  QString pending_body_;
  QString pending_image_;  // the station's logo as a file:// URL, empty for none
};
