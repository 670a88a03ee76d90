// ServiceListener: the listening sockets of the service besides a TCP address of its own: a Unix
// socket in the user's runtime folder, which only that user can reach, and the socket that systemd
// hands over when it starts the service on the first connection (socket activation).
#pragma once

#include <sys/types.h>

#include <string>

namespace awc::service {

// The listening socket systemd passed this process (LISTEN_PID is ours and LISTEN_FDS at least 1:
// descriptor 3, as sd_listen_fds counts them), or -1 when none was passed. Unsets the variables,
// so that a child never takes the socket for its own. Throws std::runtime_error when descriptor 3
// is not a listening socket.
int TakeActivatedSocket();

// A Unix socket file this process listens on: made at construction, removed at destruction unless
// another process has replaced it meanwhile.
class UnixSocketFile {
 public:
  // Makes the socket's folder (mode 0700) when it is missing and refuses one that belongs to
  // another user. A socket file on which nothing listens is replaced; one on which something
  // listens is left alone and throws std::runtime_error, as a taken port does.
  explicit UnixSocketFile(std::string path);
  ~UnixSocketFile();
  UnixSocketFile(const UnixSocketFile&) = delete;
  UnixSocketFile& operator=(const UnixSocketFile&) = delete;

  // The listening descriptor; the caller owns it from now on.
  int ReleaseDescriptor();

 private:
  std::string path_;
  int fd_ = -1;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

}  // namespace awc::service
