// What a recording is told when it starts, and what it tells back.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace recording {

struct RecorderSettings {
  std::filesystem::path folder;  // the station's folder; made (with parents) when missing
  std::string station;           // the album tag
  std::string date;              // "YYYY-MM-DD", the date tag
  std::string title;             // the stream title playing when the recording starts ("" when none)
  // For an Ogg stream joined in the middle: bytes seen before the recording started that hold
  // the header pages of the logical stream playing (the first bytes of the response will do).
  // Without them the recording waits for the next logical stream, the next title.
  std::string ogg_headers;
};

struct RecorderEvents {  // all called on the recorder's own writer thread
  // A file complete, under its final name.
  std::function<void(const std::filesystem::path&)> track_written;
  // The recording ended on an error; reason is shown to the user ("Recording stopped: ...").
  std::function<void(const std::string& reason)> failed;
  // The last call, always (after Stop or a failure).
  std::function<void()> finished;
};

}  // namespace recording
