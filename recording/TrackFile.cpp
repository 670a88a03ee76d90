/*
 * Collects a track's bytes in memory, writes them to a hidden temporary file and gives that file
 * its final name at the end. An open fd_ marks a track that is not complete: while it is set, the
 * destructor closes and deletes the temporary file. Failed system calls leave through Fail(),
 * which turns the errno into the text of a RecordingError.
 */
#include "recording/TrackFile.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "recording/TrackNames.h"

namespace recording {

namespace {

// Below this the bytes wait in memory; each batch the recorder takes from its queue is flushed.
constexpr std::size_t kWriteBytes = 256 * 1024;

}  // namespace

std::string WriteFailureText(int error, const std::filesystem::path& folder) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
      return "Recording stopped: the disk is full";
    case EACCES:
    case EPERM:
    case EROFS:
      return "Recording stopped: the folder " + folder.string() + " cannot be written";
    case EIO:
    case ENODEV:
    case ENXIO:
    case ENOENT:
    case ESTALE:
      return "Recording stopped: the drive of " + folder.string() + " is gone";
    default:
      return "Recording stopped: " + std::string(std::strerror(error)) + " (" + folder.string() + ")";
  }
}

TrackFile::TrackFile(std::filesystem::path folder, std::string name, std::string extension)
    : folder_(std::move(folder)), extension_(std::move(extension)) {
  std::error_code made;
  std::filesystem::create_directories(folder_, made);
  if (made) Fail(made.value());
  temporary_ = TemporaryTrackPath(folder_, name, extension_);
  fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd_ < 0) Fail(errno);
}

TrackFile::~TrackFile() {
  if (fd_ >= 0) {
    ::close(fd_);
    ::unlink(temporary_.c_str());
  }
}

void TrackFile::Fail(int error) const { throw RecordingError(WriteFailureText(error, folder_)); }

void TrackFile::Write(std::string_view bytes) {
  buffer_.append(bytes);
  if (buffer_.size() >= kWriteBytes) Flush();
}

void TrackFile::Flush() {
  std::size_t done = 0;
  while (done < buffer_.size()) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0) {
      if (errno == EINTR) continue;
      Fail(errno);
    }
    // write() may take less than it was given: if it takes 200,000 of 300,000 bytes, the next turn
    // goes on from there.
    done += static_cast<std::size_t>(written);
  }
  buffer_.clear();
}

std::filesystem::path TrackFile::Complete(const std::string& final_name) {
  Flush();
  // The data reaches the disk before the name does, so that a crash leaves either the hidden
  // temporary file or a whole track.
  if (::fdatasync(fd_) != 0 && errno != EINVAL) Fail(errno);
  const int closing = fd_;
  // Cleared before close(), which must not be called twice on one descriptor. From here on the
  // destructor no longer deletes the file, so the failure paths below do it themselves.
  fd_ = -1;
  if (::close(closing) != 0) {
    const int error = errno;
    ::unlink(temporary_.c_str());
    Fail(error);
  }
  for (int n = 1;; ++n) {
    const std::filesystem::path target = NumberedTrackPath(folder_, final_name, extension_, n);
    // The kernel checks and renames in one step, so a file that appears in the meantime is not
    // overwritten. With "Song.mp3" and "Song (2).mp3" present, n reaches 3.
    if (::renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
      return target;
    if (errno == EEXIST) continue;
    const int error = errno;
    ::unlink(temporary_.c_str());
    Fail(error);
  }
}

}  // namespace recording
