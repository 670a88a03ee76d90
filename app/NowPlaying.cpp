#include "app/NowPlaying.h"

void TNowPlaying::Started(Source source, const QString& name, const std::string& logo_address) {
  source_ = source;
  name_ = name;
  title_.clear();
  ++track_;
  logo_address_ = logo_address;
  logo_url_.clear();
  emit Changed();
}

void TNowPlaying::Stopped() {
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

void TNowPlaying::SetLogo(int track, const QString& logo_url) {
  if (track != track_ || source_ == Source::None || logo_url == logo_url_) {
    return;
  }
  logo_url_ = logo_url;
  emit Changed();
}
