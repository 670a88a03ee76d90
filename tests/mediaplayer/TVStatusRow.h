// The main window's two handlers of the media player control, as it wires them, for the tests of
// TV playback: the status row gets the control's status on every state change; an error stops all
// playback ("Stopped") and then shows the first queued description.
#pragma once

#include <QStringList>

class TWindowsMediaPlayer;
class TVMediaPlayer;

class TVStatusRow {
 public:
  TVStatusRow(TWindowsMediaPlayer& control, TVMediaPlayer& player);
  // What the row showed, oldest first.
  QStringList entries;
};
