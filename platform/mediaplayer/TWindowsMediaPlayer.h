// The media player control: plays an address in a widget, reports a readable status text and
// queues readable errors. Members are named as the program uses them.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class TWMPControls {
 public:
  virtual ~TWMPControls() = default;
  virtual void play() = 0;
  virtual void stop() = 0;
};

class TWMPErrorItem {
 public:
  QString errorDescription;
};

class TWMPError {
 public:
  virtual ~TWMPError() = default;
  virtual int errorCount() const = 0;
  virtual TWMPErrorItem Item(int index) const = 0;
};

class TWindowsMediaPlayer : public QWidget {
  Q_OBJECT
 public:
  explicit TWindowsMediaPlayer(QWidget* parent = nullptr);
  ~TWindowsMediaPlayer() override;

  // Dotted version; the major part is 9 or more when this control can play.
  QString versionInfo() const;
  QString URL() const;
  void setURL(const QString& url);
  TWMPControls* controls();
  QString status() const;
  TWMPError* Error();
  // Fits the video to position (within the parent), clipped to clip.
  void SetObjectRects(const QRect& position, const QRect& clip);

 signals:
  void OnPlayStateChange(int newState);
  void OnError();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};
