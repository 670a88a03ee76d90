#include "service/ServiceListener.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace awc::service {
namespace {

constexpr int kFirstActivatedDescriptor = 3;  // SD_LISTEN_FDS_START

std::runtime_error Failure(const std::string& path, const std::string& what) {
  return std::runtime_error("cannot listen on " + path + ": " + what);
}

sockaddr_un AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) throw Failure(path, "the path is too long for a socket");
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

// The folder holds the socket alone and only its user may enter it, whatever the umask.
void MakePrivateFolder(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path();
  if (folder.empty()) return;
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) throw Failure(path, std::strerror(errno));
  struct stat info{};
  if (lstat(folder.c_str(), &info) != 0) throw Failure(path, std::strerror(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != getuid()) {
    throw Failure(path, folder + " is not a folder of this user's");
  }
  if ((info.st_mode & 0777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    throw Failure(path, std::strerror(errno));
  }
}

// Whether a process accepts connections on the socket file at path.
bool SomeoneListens(const sockaddr_un& address) {
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool answered = connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  close(probe);
  return answered;
}

}  // namespace

int TakeActivatedSocket() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  const bool ours = pid != nullptr && count != nullptr && std::atol(pid) == static_cast<long>(getpid()) &&
                    std::atoi(count) >= 1;
  unsetenv("LISTEN_PID");
  unsetenv("LISTEN_FDS");
  unsetenv("LISTEN_FDNAMES");
  if (!ours) return -1;
  int listening = 0;
  socklen_t length = sizeof listening;
  if (getsockopt(kFirstActivatedDescriptor, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) != 0 || !listening) {
    throw std::runtime_error("LISTEN_FDS names descriptor 3, which is no listening socket");
  }
  return kFirstActivatedDescriptor;
}

UnixSocketFile::UnixSocketFile(std::string path) : path_(std::move(path)) {
  const sockaddr_un address = AddressOf(path_);
  MakePrivateFolder(path_);
  struct stat existing{};
  if (lstat(path_.c_str(), &existing) == 0) {
    if (!S_ISSOCK(existing.st_mode)) throw Failure(path_, "a file that is not a socket is in the way");
    if (SomeoneListens(address)) throw Failure(path_, "another process listens there");
    unlink(path_.c_str());
  }
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  const mode_t umask_before = umask(0077);
  const bool bound = fd_ >= 0 && bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  umask(umask_before);
  if (!bound || listen(fd_, SOMAXCONN) != 0) {
    const std::string reason = std::strerror(errno);
    if (fd_ >= 0) close(fd_);
    throw Failure(path_, reason);
  }
  struct stat made{};
  lstat(path_.c_str(), &made);
  device_ = made.st_dev;
  inode_ = made.st_ino;
}

UnixSocketFile::~UnixSocketFile() {
  if (fd_ >= 0) close(fd_);
  struct stat now{};
  if (lstat(path_.c_str(), &now) == 0 && now.st_dev == device_ && now.st_ino == inode_) unlink(path_.c_str());
}

int UnixSocketFile::ReleaseDescriptor() { return std::exchange(fd_, -1); }

}  // namespace awc::service
