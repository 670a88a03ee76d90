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
  // The decimal number before the first "." of a version text; 0 when there is no "." past the
  // first byte or that part is not all digits.
  static int MajorVersionOf(const std::string& version_info);
  void Play();
  void Stop();
};
