// One station as the community directory (radio-browser) lists it, with the fields the player
// shows and plays. Texts are valid UTF-8 (see RadioBrowserReply.h).
#pragma once

#include <string>
#include <vector>

namespace awc::stations {

struct RadioBrowserStation {
  std::string uuid;  // the directory's stationuuid: the key for lookups and clicks
  std::string name;
  std::string url;           // the address as submitted (may be a playlist)
  std::string url_resolved;  // the stream the directory's check found behind it
  std::string homepage;
  std::string favicon;
  std::string codec;
  std::string country_code;
  std::vector<std::string> tags;
  int bitrate = 0;  // kbit/s, 0 when unknown
  bool last_check_ok = false;
  long long click_count = 0;

  // The address to play: url_resolved, else url, taking only http and https addresses (a
  // directory entry must not make the player open a local file). Empty when there is none: such
  // a station is listed but not playable, and IsPlayable() says so.
  std::string StreamUrl() const;
  bool IsPlayable() const { return !StreamUrl().empty(); }
};

}  // namespace awc::stations
