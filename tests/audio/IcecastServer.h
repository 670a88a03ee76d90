// The Icecast of the audio_icecast fixture (or one of a test's own, in dir): its files, its
// mounts' addresses and its admin interface.
#pragma once

#include <string>

std::string ReadServerFile(const char* name, const std::string& dir = AWC_ICECAST_DIR);
std::string MountUrl(const std::string& mount, const std::string& dir = AWC_ICECAST_DIR);
// An admin request (path and query after the server's address) as admin; the body of its answer,
// which must be 200.
std::string AdminRequest(const std::string& path_and_query, const std::string& dir = AWC_ICECAST_DIR);
// Sets the song title of mount.
void SetTitle(const std::string& mount, const std::string& title, const std::string& dir = AWC_ICECAST_DIR);

// An Icecast of the test's own, in the fixture's folder with suffix added, started by the
// constructor (check Started) and stopped at the end; what it does cannot disturb other tests.
class OwnIcecast {
 public:
  explicit OwnIcecast(const std::string& suffix);
  ~OwnIcecast();
  OwnIcecast(const OwnIcecast&) = delete;
  OwnIcecast& operator=(const OwnIcecast&) = delete;
  bool Started() const { return started_; }
  // Stops it and starts it again on the same port, as a server restarted under its listeners.
  bool Restart();
  const std::string& Dir() const { return dir_; }

 private:
  bool Run(const std::string& action);
  std::string dir_;
  bool started_;
};
