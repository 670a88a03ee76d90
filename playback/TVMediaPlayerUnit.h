// TVMediaPlayer: drives the media player control that shows TV channels.
#pragma once

#include <string>

class TWindowsMediaPlayer;

class TVMediaPlayer {
 public:
  TWindowsMediaPlayer* Player = nullptr;  // not owned
  std::string URL;
  int MajorVersion = 0;
  bool Supported = false;

  // Binds the control and judges its version once: Supported when the major version is 9 or more.
  void Init(TWindowsMediaPlayer* player);
  void Play();
  void Stop();
};
