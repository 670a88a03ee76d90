// The tracks of one recording, one file after another: names them from the stream title, marks
// the first and the last as partial, and reports each one written.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "recording/RecorderSettings.h"
#include "recording/TrackFile.h"
#include "recording/TrackTags.h"

namespace recording {

class TrackWriter {
 public:
  TrackWriter(const RecorderSettings& settings, std::function<void(const std::filesystem::path&)> written);

  TrackTags TagsFor(const std::string& title) const;
  // Completes the track in progress (partial only when it was the recording's first) and opens
  // the next, for title, with head (its tag or headers) as its first bytes.
  void Begin(const std::string& title, const std::string& extension, std::string_view head);
  bool Open() const { return file_ != nullptr; }
  void Write(std::string_view bytes) { file_->Write(bytes); }
  void Flush();
  // Completes the track in progress as partial: the recording stops in its middle.
  void End();
  // Removes the track in progress: the recording failed.
  void Abandon() { file_.reset(); }

 private:
  void Complete(bool partial);

  RecorderSettings settings_;
  std::function<void(const std::filesystem::path&)> written_;
  std::unique_ptr<TrackFile> file_;
  std::string name_;
  bool first_ = true;  // until a track is completed: the one in progress began mid-title
};

}  // namespace recording
