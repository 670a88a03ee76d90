// The seam between the media player control (TWindowsMediaPlayer) and its engine, which lives in a
// module of its own with libmpv and everything that calls it, so that a program pays for libmpv
// only once the control first opens media. The control keeps what it is asked before that (the
// address, the fitted area, the volume, the stall and reconnect times); the engine does the rest. Both sides
// are built together with the same compiler and Qt: the seam passes C++ and Qt types.
#pragma once

#include <QRect>
#include <QString>
#include <functional>
#include <vector>

#include "platform/mediaplayer/MediaPlayState.h"

class QWidget;

class MediaEngine {
 public:
  // Main thread. What the engine tells its control.
  struct Hooks {
    std::function<void(TWMPPlayState new_state)> play_state_changed;
    // After the state has become "Stopped": an error has been queued.
    std::function<void()> error_queued;
  };
  // What the engine starts with.
  struct Setup {
    QWidget* control = nullptr;  // the video surface becomes its child
    bool headless = true;        // no window system: no video and no sound output
    int stall_seconds = 20;
    int give_up_seconds = 30;
    int slow_retry_seconds = 15;
    double volume = 50;  // on libmpv's cubic scale
    QRect video_area;    // within the control
    Hooks hooks;
  };

  virtual ~MediaEngine() = default;

  // Opens url and starts playing it ("Opening..."); throws std::runtime_error when libmpv refuses
  // the address.
  virtual void Open(const QString& url) = 0;
  // Plays the last opened address again, unless it is opening or playing already.
  virtual void Replay() = 0;
  // Stops playback ("Stopped") when something is opening or playing; throws std::runtime_error
  // with libmpv's reason when it refuses to stop.
  virtual void Stop() = 0;
  virtual double Position() const = 0;
  virtual TWMPPlayState PlayState() const = 0;
  virtual QString Status() const = 0;
  // Oldest first; emptied by each Open.
  virtual const std::vector<QString>& Errors() const = 0;
  virtual void FitVideo(const QRect& area) = 0;
  virtual int FramesShown() const = 0;
  virtual bool HasVideoOutput() const = 0;
  virtual void SetStallTimeout(int seconds) = 0;
  virtual void SetLiveReconnect(int give_up_seconds, int slow_retry_seconds) = 0;
  virtual void SetVolume(double level) = 0;
  virtual double Volume() const = 0;
  // Of the video playing; 0 without one.
  virtual int VideoWidth() const = 0;
};

// The module's entry point, exported under this name with C linkage: a new engine, or null when
// no player core could start.
using CreateMediaEngineFunction = MediaEngine*(const MediaEngine::Setup& setup);
inline constexpr char kCreateMediaEngineSymbol[] = "awc_media_create_engine";
inline constexpr char kMediaEngineModuleFileName[] = "libawc_media_engine.so";
