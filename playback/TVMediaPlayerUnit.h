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

  // Binds the control. Its version is judged on first need (JudgeVersion), not here: the control
  // finds it out in a process of its own from start-up, and waiting for that answer here would
  // hold up the first window.
  void Init(TWindowsMediaPlayer* player);
  // Judges the control's version the first time it runs: MajorVersion from its versionInfo, and
  // Supported when that is 9 or more. Later calls change nothing. Play and Stop run it first, and
  // so must every other reader of Supported.
  void JudgeVersion();
  // The decimal number before the first "." of a version text; 0 when there is no "." past the
  // first byte or that part is not all digits.
  static int MajorVersionOf(const std::string& version_info);
  void Play();
  void Stop();

 private:
  bool version_judged_ = false;
};
