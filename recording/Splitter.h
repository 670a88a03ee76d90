// What cuts one container's bytes into tracks: fed on the recorder's writer thread, in the order
// the stream's bytes, titles and responses came.
#pragma once

#include <string>
#include <string_view>

namespace recording {

class Splitter {
 public:
  virtual ~Splitter() = default;
  virtual void Audio(std::string_view bytes) = 0;
  // The station's title changed here, between the bytes fed before and after.
  virtual void Title(const std::string& title) = 0;
  // A new response of the same format follows (a reconnect, the next HLS segment): what was cut
  // short before it is dropped, and the track goes on.
  virtual void Seam() = 0;
};

}  // namespace recording
