/*
 * Turns bytes into guides and guides back into text, so that a table can hold both sides of a
 * reading test. Gzip's output can go to Read, whose load carries the guide that Describe prints
 * with times from UtcText. Calls share no state: each Read starts a new reader at kNow.
 */
#include "tests/guide/GuideTestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>

namespace guide_test {
namespace {

// Seconds appear only when they are not zero, and without padding: 12:30:05 on the 9th gives "09
// 12:30:5".
std::string UtcText(std::chrono::sys_seconds moment) {
  const auto day = std::chrono::floor<std::chrono::days>(moment);
  const std::chrono::hh_mm_ss time(moment - day);
  char text[16];
  std::snprintf(
      text, sizeof text, "%02u %02u:%02u", static_cast<unsigned>(std::chrono::year_month_day(day).day()),
      static_cast<unsigned>(time.hours().count()) % 24, static_cast<unsigned>(time.minutes().count()) % 60);
  return time.seconds().count() == 0 ? text : text + (":" + std::to_string(time.seconds().count()));
}

}  // namespace

std::chrono::sys_seconds At(int day, int hour, int minute, int second) {
  return std::chrono::sys_days{std::chrono::year{2024} / 3 / day} + std::chrono::hours{hour} +
         std::chrono::minutes{minute} + std::chrono::seconds{second};
}

guide::GuideLoad Read(std::string_view bytes, std::size_t piece) {
  guide::XmltvReader reader(kNow);
  // With no bytes piece stays 0, but then the loop does not run. Otherwise substr shortens the
  // last piece, so 7 bytes in threes go as 3, 3 and 1.
  if (piece == 0) piece = bytes.size();
  for (std::size_t at = 0; at < bytes.size(); at += piece)
    if (!reader.Feed(bytes.substr(at, piece))) break;
  return reader.Finish();
}

std::string Gzip(std::string_view bytes, int level) {
  z_stream stream{};
  // 16 + MAX_WBITS: a gzip wrapper.
  EXPECT_EQ(deflateInit2(&stream, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // deflateBound needs the initialised stream, and a buffer of that size lets the single Z_FINISH
  // call below reach the end.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Describe(const guide::Guide& guide) {
  std::string text;
  for (guide::ChannelIndex channel = 0; channel < guide.ChannelCount(); ++channel) {
    text += guide.ChannelId(channel) + " [";
    for (std::size_t i = 0; i < guide.DisplayNames(channel).size(); ++i)
      text += (i ? "|" : "") + guide.DisplayNames(channel)[i];
    text += "]:";
    for (const guide::Programme& programme : guide.Programmes(channel)) {
      text += " " + UtcText(programme.start) + "-" + (programme.stop ? UtcText(*programme.stop) : "open") +
              " " + std::string(programme.title) + ";";
    }
    text += "\n";
  }
  return text;
}

}  // namespace guide_test
