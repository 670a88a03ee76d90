/*
 * Keeps at most one TrackFile open and moves from title to title. Complete() closes the file under
 * name_, so Begin() must call it before name_ changes. Titles A, B and C in one recording become
 * "A (partial)", "B" and "C (partial)".
 */
#include "recording/TrackWriter.h"

#include "recording/TrackNames.h"

namespace recording {

TrackWriter::TrackWriter(const RecorderSettings& settings,
                         std::function<void(const std::filesystem::path&)> written)
    : settings_(settings), written_(std::move(written)) {}

TrackTags TrackWriter::TagsFor(const std::string& title) const {
  return recording::TagsFor(title, settings_.station, settings_.date);
}

void TrackWriter::Begin(const std::string& title, const std::string& extension, std::string_view head) {
  if (file_) Complete(first_);
  name_ = SafeFileName(title);
  // A stretch without a title is named after the station and the day.
  if (name_.empty()) name_ = SafeFileName(settings_.station + " " + settings_.date);
  if (name_.empty()) name_ = "Recording";
  file_ = std::make_unique<TrackFile>(settings_.folder, name_, extension);
  file_->Write(head);
}

void TrackWriter::Flush() {
  if (file_) file_->Flush();
}

void TrackWriter::End() {
  if (file_) Complete(true);
}

void TrackWriter::Complete(bool partial) {
  const std::filesystem::path path = file_->Complete(partial ? name_ + " (partial)" : name_);
  file_.reset();
  // Reached once the file has its final name; a failure above throws, so that track is not
  // reported as written.
  first_ = false;
  if (written_) written_(path);
}

}  // namespace recording
