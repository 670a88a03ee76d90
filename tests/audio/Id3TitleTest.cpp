/*
 * Builds ID3v2 tags byte by byte and checks the title read from them. Frame wraps a body in a
 * frame header, Tag puts the tag header before the joined frames, and both take their length
 * fields from Size. The table then pairs whole tags with the expected title, or nullopt where none
 * is to be found.
 */
#include <gtest/gtest.h>

#include "platform/audio/Id3Title.h"

namespace {

// Big-endian, four bytes. Syncsafe keeps 7 bits in each: 200 becomes 00 00 01 48, against 00 00 00
// C8 in plain form.
std::string Size(std::size_t n, bool syncsafe) {
  const int shift = syncsafe ? 7 : 8;
  const unsigned mask = syncsafe ? 0x7F : 0xFF;
  std::string bytes;
  for (int i = 3; i >= 0; --i) bytes += static_cast<char>((n >> (shift * i)) & mask);
  return bytes;
}

// Frame sizes are syncsafe in v2.4 but plain in v2.3, hence the version test; the size leaves out
// the 10-byte frame header.
std::string Frame(int version, const std::string& id, const std::string& body, char format_flags = 0) {
  return id + Size(body.size(), version == 4) + '\0' + format_flags + body;
}

// The tag's own size is syncsafe in either version and doesn't count the header.
std::string Tag(int version, const std::string& frames, char flags = 0) {
  return "ID3" + std::string{static_cast<char>(version), '\0', flags} + Size(frames.size(), true) + frames;
}

TEST(Id3Title, TitlesOfTheTagsStationsSend) {
  // Lengths are given explicitly because the literals hold NUL bytes, at which a plain conversion
  // would stop. The 14 bytes are six UTF-16 units, the last being the euro sign, and a two-byte
  // terminator.
  const std::string utf16le_bom =
      std::string("\x01\xFF\xFE", 3) + std::string("S\0o\0n\0g\0 \0\xAC\x20\0\0", 14);
  const std::string utf16be = std::string("\x02", 1) + std::string("\0B\0a\0n\0d", 8);
  // The body is 201 bytes, written 00 00 01 49. Read as a plain number that is 329, which would
  // skip past the TIT2 frame behind it.
  const std::string long_body = '\x03' + std::string(200, 'x');  // a v2.4 size over 127: syncsafe
  struct Case {
    const char* name;
    std::string tag;
    std::optional<std::string> title;
  };
  // The artist comes first whatever the frame order, and TIT2 wins over TXXX. Latin-1 bytes stay
  // as they are, while UTF-16 becomes UTF-8. In the unsynchronised case FF 00 stands for a single
  // FF.
  const Case cases[] = {
      {"title alone, v2.4 UTF-8", Tag(4, Frame(4, "TIT2", "\x03Song")), "Song"},
      {"artist and title, v2.3 Latin-1",
       Tag(3, Frame(3, "TPE1", std::string("\0Caf\xE9", 5)) + Frame(3, "TIT2", std::string("\0Song\0", 6))),
       "Caf\xE9 - Song"},
      {"UTF-16 with a byte order mark, and big-endian",
       Tag(3, Frame(3, "TIT2", utf16le_bom) + Frame(3, "TPE1", utf16be)), "Band - Song \xE2\x82\xAC"},
      {"a long frame first", Tag(4, Frame(4, "COMM", long_body) + Frame(4, "TIT2", "\x03Song")), "Song"},
      {"TXXX StreamTitle", Tag(4, Frame(4, "TXXX", std::string("\x03StreamTitle\0Band - Song", 25))),
       "Band - Song"},
      {"TIT2 before TXXX",
       Tag(4, Frame(4, "TXXX", std::string("\x03StreamTitle\0Other", 19)) + Frame(4, "TIT2", "\x03Song")),
       "Song"},
      {"other TXXX", Tag(4, Frame(4, "TXXX", std::string("\x03StreamUrl\0http://x", 20))), std::nullopt},
      {"only a timestamp",
       Tag(4, Frame(4, "PRIV",
                    std::string("com.apple.streaming.transportStreamTimestamp\0\0\0\0\0\0\0\0\0", 54))),
       std::nullopt},
      {"a compressed frame", Tag(4, Frame(4, "TIT2", "\x03Song", 0x08)), std::nullopt},
      {"unsynchronised", Tag(3, Frame(3, "TIT2", std::string("\0\xFF\0Song", 7)), '\x80'), "\xFFSong"},
      {"padding after the frames", Tag(4, Frame(4, "TIT2", "\x03Song") + std::string(20, '\0')), "Song"},
      {"a frame longer than the tag", Tag(4, "TIT2" + Size(999, true) + std::string("\0\0\x03Song", 7)),
       "Song"},
      {"version 2.2", Tag(2, "TT2\0\0\x05\0Song"), std::nullopt},
      {"no tag", "Song", std::nullopt},
      {"a cut header", "ID3\x04", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(audio::Id3Title(c.tag), c.title) << c.name;
}

}  // namespace
