// One track on disk: written under a hidden temporary name in its folder and renamed to its
// final name, never over another file, once complete; removed if it never completes. A write
// that fails throws a RecordingError whose text says what the user can do about it.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace recording {

// An error that ends a recording; what() is the text shown to the user.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text for a failed file operation in folder, by its errno.
std::string WriteFailureText(int error, const std::filesystem::path& folder);

class TrackFile {
 public:
  // Makes folder (with parents) when missing and opens the temporary file afresh.
  TrackFile(std::filesystem::path folder, std::string name, std::string extension);
  ~TrackFile();
  TrackFile(const TrackFile&) = delete;
  TrackFile& operator=(const TrackFile&) = delete;

  // Buffered; the disk sees the bytes at the latest on Flush().
  void Write(std::string_view bytes);
  void Flush();
  // Flushes, syncs and closes, then renames the file to "<final_name><extension>", numbered
  // " (2)", " (3)", ... while that name is taken. Returns the final path.
  std::filesystem::path Complete(const std::string& final_name);

 private:
  [[noreturn]] void Fail(int error) const;

  std::filesystem::path folder_;
  std::string extension_;
  std::filesystem::path temporary_;
  std::string buffer_;
  int fd_ = -1;
};

}  // namespace recording
