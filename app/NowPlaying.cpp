/*
 * Tracks which player is active and signals Changed after each update. source_ names the player at
 * work, while ended_ remembers one that finished by itself, so that Resumed can bring it back.
 * Started and Stopped both clear ended_, which makes a late Resumed do nothing.
 */
#include "app/NowPlaying.h"

void TNowPlaying::Started(Source source, const QString& name, const QString& address,
                          const std::string& logo_address) {
  source_ = source;
  ended_ = Source::None;
  name_ = name;
  address_ = address;
  title_.clear();
  ++track_;
  logo_address_ = logo_address;
  logo_url_.clear();
  emit Changed();
}

void TNowPlaying::Stopped() {
  ended_ = Source::None;
  // After Ended the source and title are already empty, so Stop emits no signal here; clearing
  // ended_ above still counts, as it rules out a resume.
  if (source_ == Source::None && title_.isEmpty()) {
    return;
  }
  source_ = Source::None;
  title_.clear();
  logo_address_.clear();
  logo_url_.clear();
  emit Changed();
}

void TNowPlaying::Ended(Source source) {
  if (source != source_) {
    return;
  }
  source_ = Source::None;
  ended_ = source;
  title_.clear();
  emit Changed();
}

void TNowPlaying::Resumed(Source source) {
  if (source == Source::None || source != ended_ || source_ != Source::None) {
    return;
  }
  source_ = source;
  ended_ = Source::None;
  emit Changed();
}

void TNowPlaying::SetTitle(const QString& title) {
  if (title == title_) {
    return;
  }
  title_ = title;
  emit Changed();
}

void TNowPlaying::SetLogo(int track, const QString& logo_url) {
  // A logo fetched for track 4 that arrives during track 5 fails the first test.
  if (track != track_ || source_ == Source::None || logo_url == logo_url_) {
    return;
  }
  logo_url_ = logo_url;
  emit Changed();
}
