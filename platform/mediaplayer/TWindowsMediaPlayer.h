// The media player control: plays an address in a widget, reports a readable status text and
// queues readable errors. Members are named as the program uses them.
//
// Built on libmpv, which lives with everything that calls it in the engine module (MediaEngine.h),
// loaded when the control first opens media (or earlier, in the background, when asked to with
// PreloadEngine): a program that never plays video pays nothing for it. The version is found out
// without loading it (MediaPlayerVersionCheck.h). With a window system the video is drawn through
// mpv's render API into a child widget, through OpenGL on a real GPU and in software otherwise;
// under the offscreen platform (no window system) the same player runs with no video and no sound
// output, so its states and errors behave the same. Stored settings: no controls or context menu
// of its own, starts playing as soon as an address is set, plays once, volume 50, never shows an
// error dialog (errors go to the queue and OnError).
//
// A live channel (media without a duration: a live HLS playlist, an endless stream) has no end:
// when it ends or breaks without being stopped, the control reopens the same address
// ("Reconnecting..."), at once and then after 0.5 s, 1 s and every 2 s. After the give-up time it
// stops with an error, as a failed open does, and goes on trying quietly at a slow pace until it is
// stopped or opens media again; when the channel answers it plays again by itself.
#pragma once

#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

#include "platform/mediaplayer/MediaPlayState.h"

class TWindowsMediaPlayer;

class TWMPControls {
 public:
  explicit TWMPControls(TWindowsMediaPlayer& player) : player_(player) {}
  // Plays the current address again when it is stopped or has ended; nothing while it opens or
  // plays already, nor without an address.
  void play();
  // Stops playback and shows black; nothing when nothing plays. The state change to "Stopped"
  // is signalled before this returns.
  void stop();
  // Seconds played of the current media.
  double currentPosition() const;

 private:
  TWindowsMediaPlayer& player_;
};

class TWMPErrorItem {
 public:
  QString errorDescription;
};

// The errors of the current media, oldest first. Opening another address empties the queue.
class TWMPError {
 public:
  explicit TWMPError(const TWindowsMediaPlayer& player) : player_(player) {}
  int errorCount() const;
  // Throws std::out_of_range for an index outside the queue.
  TWMPErrorItem Item(int index) const;

 private:
  const TWindowsMediaPlayer& player_;
};

class TWindowsMediaPlayer : public QWidget {
  Q_OBJECT
 public:
  // A QApplication must exist. The version check starts once the event loop runs.
  explicit TWindowsMediaPlayer(QWidget* parent = nullptr);
  ~TWindowsMediaPlayer() override;

  // Dotted version; the major part is 9 or more when this control can play (see
  // MediaPlayerVersion.h for how it is derived). The first call waits for the version check, a
  // few seconds at most; later calls give the same text at once.
  QString versionInfo() const;
  // Starts loading the player in the background, so that the first open need not wait for it;
  // nothing once it is loaded or loading. A load that fails here fails the first open as it
  // would have without this call.
  void PreloadEngine();
  QString URL() const;
  // Opens url and starts playing it; an empty url closes the current media. The first open loads
  // the player (and sets the C numeric locale, which it needs). With video output the open waits
  // until the control has first been shown. Throws std::runtime_error when the player cannot
  // start or cannot take the address.
  void setURL(const QString& url);
  TWMPControls* controls();
  // "Opening...", "Buffering 45%", "Playing", "Reconnecting...", "Stopped", "Media ended"; empty
  // before any media.
  QString status() const;
  TWMPPlayState playState() const;
  TWMPError* Error();
  // Fits the video to position (within the parent), clipped to clip (also within the parent).
  // Until the first call the video fills the control. Headless, only the area is kept.
  void SetObjectRects(const QRect& position, const QRect& clip);
  // The video area within this control.
  QRect videoRect() const;
  // The width in pixels of the video playing (for a stream with several variants, of the one
  // the link carries); 0 without one.
  int imageSourceWidth() const;
  // Video frames drawn since the current media was opened (headless: frames decoded).
  int framesShown() const;
  // Whether this control draws video (a window system exists) or runs headless; before the first
  // open, whether it will.
  bool hasVideoOutput() const;
  // Seconds without progress while opening, buffering or playing after which the stream counts
  // as broken; 20 unless set.
  void setStallTimeout(int seconds);
  // How long a live channel that dropped is reopened at the fast pace before the control gives up
  // (30 s unless set), and how often it is tried after that (every 15 s unless set).
  void setLiveReconnect(int give_up_seconds, int slow_retry_seconds);
  // The share of the control's sound that reaches the output, 0 to 100 (100 at first), as the
  // program's output volume sets it: what is heard scales with it on top of the stored volume 50.
  void setOutputVolume(int percent);
  // The volume libmpv plays (or, before the first open, will play) at, 0 to 100 on its cubic
  // scale (50 at full output volume).
  double volume() const;

 signals:
  // Main thread. newState is a TWMPPlayState value.
  void OnPlayStateChange(int newState);
  // Main thread, after the state has become "Stopped": an error has been queued. A stop() from a
  // handler of this signal (the usual answer to an error) leaves a live channel that gave up
  // trying at the slow pace; a stop() at any other time ends that.
  void OnError();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  friend class TWMPControls;
  friend class TWMPError;
  struct Impl;
  std::unique_ptr<Impl> impl_;
  TWMPControls controls_{*this};
  TWMPError error_{*this};
};
