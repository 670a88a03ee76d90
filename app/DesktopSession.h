// The program on the desktop's session bus: one running copy, the MPRIS 2 player and the song
// notifications. Without a session bus the program runs as it would otherwise, and says nothing.
#pragma once

#include <QObject>

class TForm1;

// The player's well-known name on the session bus: whoever owns it is the running copy.
inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.AirwaveConsole";

enum class InstanceClaim {
  Owned,        // this process is the one running copy
  NoBus,        // no session bus: nothing to claim, the program runs alone
  OtherRaised,  // another copy runs; it was asked to bring its window to the front
};

// Takes the player's name for this process, or asks the copy that holds it to raise its window.
// Needs the application object; blocks for at most a few seconds when the other copy hangs.
InstanceClaim ClaimInstance();

// Serves the main window's player on the session bus and notifies its song titles, from its
// construction on; a window that has finished starting only, since callers may press Play at once.
class TDesktopSession : public QObject {
 public:
  explicit TDesktopSession(TForm1& form);
};
