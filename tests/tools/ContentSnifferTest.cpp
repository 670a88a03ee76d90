/*
 * Feeds short byte strings to SniffContent and compares the kind it returns with the one its table
 * row expects. Most rows differ only in their opening bytes, so a new format needs just a new row.
 * Rows with binary headers go through Bytes, because a plain string literal turned into
 * std::string ends at its first zero byte.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/awc-catalog/ContentSniffer.h"

namespace {

using awc::catalog::ContentKind;

// Appends byte by byte, so zeros stay in the text: {0, 0, 0, 0x20} gives four characters. Taking
// int lets a row write 0xFF without a cast.
std::string Bytes(std::initializer_list<int> bytes) {
  std::string text;
  for (int b : bytes) text += static_cast<char>(b);
  return text;
}

TEST(ContentSniffer, TellsWhatTheFirstBytesHold) {
  // The marker byte 0x47 repeats every 188 bytes, the packet length of an MPEG transport stream;
  // the third packet, from 376, is cut short at 400.
  std::string ts(400, '\0');
  ts[0] = ts[188] = ts[376] = 0x47;
  struct Case {
    std::string bytes;
    ContentKind kind;
  };
  const Case cases[] = {
      {"", ContentKind::Empty},
      {"ID3\x04", ContentKind::Audio},
      {Bytes({0xFF, 0xFB, 0x90, 0x64, 0, 0}), ContentKind::Audio},           // MPEG-1 layer III, 128 kbit/s
      {"junk" + Bytes({0xFF, 0xFB, 0x90, 0x64}), ContentKind::Audio},        // joined between frames
      {Bytes({0xFF, 0xF1, 0x50, 0x80, 0, 0x1F, 0xFC}), ContentKind::Audio},  // ADTS AAC
      {"OggS\0\x02", ContentKind::Audio},
      {"fLaC", ContentKind::Audio},
      {Bytes({0xFF, 0xFB, 0xF0, 0x64}), ContentKind::Unknown},  // bit rate index 15 is invalid
      {Bytes({0, 0, 0, 0x20}) + "ftypisom", ContentKind::Video},
      {Bytes({0, 0, 0, 0x08}) + "wide", ContentKind::Video},
      {Bytes({0x1A, 0x45, 0xDF, 0xA3, 0x01}), ContentKind::Video},
      {ts, ContentKind::Video},
      {"#EXTM3U\n#EXT-X-VERSION:3\n", ContentKind::Playlist},
      {"#EXTM3U\n#EXT-X-TARGETDURATION:6\n#EXTINF:6,\nseg.ts\n", ContentKind::Hls},
      {"#EXTM3U\n#EXT-X-STREAM-INF:BANDWIDTH=64000\naudio.m3u8\n", ContentKind::Hls},
      {"\xEF\xBB\xBF\r\n[playlist]\nFile1=http://x", ContentKind::Playlist},
      {"<!DOCTYPE html><html>", ContentKind::Html},
      {"  <HTML><body>Not here</body>", ContentKind::Html},
      {"plain text", ContentKind::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(awc::catalog::SniffContent(c.bytes), c.kind) << c.bytes;
  }
}

}  // namespace
