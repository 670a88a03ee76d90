/*
 * Records the current source, name and title, and emits Changed only after updating them, so
 * listeners read the new state.
 */
#include "app/NowPlaying.h"

void TNowPlaying::Started(Source source, const QString& name) {
  source_ = source;
  name_ = name;
  title_.clear();
  ++track_;
  emit Changed();
}

void TNowPlaying::Stopped() {
  if (source_ == Source::None && title_.isEmpty()) {
    return;
  }
  source_ = Source::None;
  title_.clear();
  emit Changed();
}

void TNowPlaying::Ended(Source source) {
  // The end of a source that another has already replaced is ignored.
  if (source == source_) {
    Stopped();
  }
}

void TNowPlaying::SetTitle(const QString& title) {
  if (title == title_) {
    return;
  }
  title_ = title;
  emit Changed();
}
