#include <gtest/gtest.h>

#include <thread>

#include "platform/audio/DownloadBuffer.h"
#include "platform/audio/UrlStream.h"

namespace {

TEST(DownloadBuffer, PositionsFollowWritesAndReads) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(100);
  EXPECT_TRUE(buffer.Write(std::string(60, 'a').data(), 60));
  char out[50];
  EXPECT_EQ(buffer.Read(out, 50), 50);
  EXPECT_EQ(buffer.DownloadPosition(), 60u);
  EXPECT_EQ(buffer.CurrentPosition(), 50u);
  EXPECT_EQ(buffer.EndPosition(), 100u);
}

TEST(DownloadBuffer, ExcessBeyondTheCapacityPausesTheWriterAndIsNotCounted) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(100);
  int wakes = 0;
  buffer.SetRoomListener([&] { ++wakes; });
  EXPECT_FALSE(buffer.Write(std::string(130, 'b').data(), 130));
  EXPECT_EQ(buffer.DownloadPosition(), 100u);  // the fill can never pass 100 %

  char out[20];
  EXPECT_EQ(buffer.Read(out, 20), 20);
  EXPECT_EQ(wakes, 0);  // still 110 held: no room yet
  EXPECT_EQ(buffer.Read(out, 20), 20);
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(buffer.DownloadPosition(), 130u);
  EXPECT_EQ(buffer.CurrentPosition(), 40u);
}

TEST(DownloadBuffer, AFinishedDownloadIsFullAndThenEnds) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(1000);
  buffer.Write("12345", 5);
  buffer.Finish();
  // What is left is all there will be: the fill reads 100 %.
  EXPECT_EQ(buffer.EndPosition(), 5u);
  EXPECT_EQ(buffer.DownloadPosition() - buffer.CurrentPosition(), 5u);
  char out[10];
  EXPECT_EQ(buffer.Read(out, 10), 5);
  EXPECT_EQ(buffer.Read(out, 10), 0);
  EXPECT_EQ(buffer.EndPosition(), 0u);
}

TEST(DownloadBuffer, AbortReleasesABlockedReader) {
  audio::DownloadBuffer buffer;
  buffer.SetCapacity(10);
  long result = 0;
  std::thread reader([&] {
    char out[4];
    result = buffer.Read(out, 4);
  });
  buffer.Abort();
  reader.join();
  EXPECT_EQ(result, -1);
}

TEST(DownloadBuffer, CapacityFollowsTheBitRateWithinItsBounds) {
  EXPECT_EQ(audio::BufferCapacityForBitrate(128), 40000u);
  EXPECT_EQ(audio::BufferCapacityForBitrate(0), 40000u);  // unknown: taken as 128 kbit/s
  EXPECT_EQ(audio::BufferCapacityForBitrate(320), 100000u);
  EXPECT_EQ(audio::BufferCapacityForBitrate(24), audio::kMinBufferBytes);
  EXPECT_EQ(audio::BufferCapacityForBitrate(9000), audio::kMaxBufferBytes);
}

}  // namespace
