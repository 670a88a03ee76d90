// Ogg pages: found in a byte stream (capture pattern, then a matching CRC), taken apart into their
// packets' pieces, and written anew with their sequence number and CRC set.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace recording {

// One whole page, its bytes as they came.
struct OggPage {
  std::string bytes;

  bool Continued() const { return (Flags() & 0x01) != 0; }
  bool Begins() const { return (Flags() & 0x02) != 0; }
  std::uint32_t Serial() const;
  std::uint8_t Flags() const { return static_cast<std::uint8_t>(bytes[5]); }
  // The lacing values: a packet ends with a value below 255.
  std::string_view Lacing() const;
  std::string_view Body() const;
  // True when the page's last packet goes on in the next page.
  bool EndsUnfinished() const {
    return !Lacing().empty() && static_cast<std::uint8_t>(Lacing().back()) == 255;
  }
};

class OggPageReader {
 public:
  explicit OggPageReader(std::function<void(OggPage&)> on_page) : on_page_(std::move(on_page)) {}
  void Feed(std::string_view bytes);
  // Drops the unfinished page held back; the next bytes are searched for a page afresh.
  void Resync() { buffer_.clear(); }

 private:
  std::function<void(OggPage&)> on_page_;
  std::string buffer_;
};

// Sets the page's sequence number and recomputes its CRC.
void SetSequence(OggPage& page, std::uint32_t sequence);
// Leaves out the page's first piece when it continues a packet from before (a packet whose start
// was never written): false when nothing of the page is left.
bool DropContinuation(OggPage& page);

// Pages holding packets in order, each packet beginning a page of its own, granule position 0
// (the header packets), the first page flagged as the beginning of the stream; SetSequence gives
// each its number and CRC as it is written.
std::vector<OggPage> HeaderPages(std::uint32_t serial, const std::vector<std::string>& packets);

}  // namespace recording
