// The program on the desktop's session bus: one running copy, the MPRIS 2 player and the song
// notifications. Without a session bus the program runs as it would otherwise, and says nothing.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/MainThreadMailbox.h"
#include "stations/LogoCache.h"

namespace awc::stations {
class LogoFetcher;
}
class TForm1;

// The player's well-known name on the session bus: whoever owns it is the running copy.
inline constexpr char kMprisServiceName[] = "org.mpris.MediaPlayer2.AirwaveConsole";

enum class InstanceClaim {
  Owned,         // this process is the one running copy
  NoBus,         // no session bus, and no runtime folder to keep a lock in: the program runs alone
  OtherRaised,   // another copy runs; it was handed the playlists and asked to bring its window to the front
  OtherRunning,  // no session bus, and another copy holds the lock in the runtime folder
};

// Takes the player's name for this process, or hands the playlists to open (files, file:// or
// http(s) addresses) to the copy that holds it, through its playlist hand-over, and asks it to raise its
// window. Without a session bus, a lock in the user's runtime folder (held until the process ends)
// keeps a second copy from running. Needs the application object; blocks for at most a few seconds
// per call when the other copy hangs.
InstanceClaim ClaimInstance(const std::vector<std::string>& playlists = {});

// The address a playlist is handed over by: a local path as an absolute file:// URL (the running
// copy may run in another folder), any other address as it is.
QString HandOverAddress(const std::string& playlist);

// Serves the main window's player on the session bus and notifies its song titles, from its
// construction on; a window that has finished starting only, since callers may press Play at once.
// The logo of a playing directory station is fetched into logo_folder and shown with them.
class TDesktopSession : public QObject {
 public:
  explicit TDesktopSession(TForm1& form,
                           std::filesystem::path logo_folder = awc::stations::DefaultLogoCacheFolder());
  // Waits for a logo being fetched (at most the fetcher's deadline) before the form may go.
  ~TDesktopSession() override;

 private:
  // Main thread: asks for the logo of each entry played that has one.
  void FetchLogo();

  TForm1& form_;
  const std::filesystem::path logo_folder_;
  int asked_track_ = 0;
  TMainThreadMailbox mailbox_;  // outlives the fetcher's worker, which posts to it
  // Made with the first logo asked for, so that a run that plays none has no thread for it.
  std::unique_ptr<awc::stations::LogoFetcher> logos_;
};
