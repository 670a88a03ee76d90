// The engine picks the decoder by what a station sends: MP3 and ADTS AAC (a live Icecast mount)
// play without FFmpeg's module ever being loaded into the process, Vorbis loads it and plays
// through it. A process of its own, so that nothing else has loaded the module before.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "platform/audio/AudioLibrary.h"
#include "playback/TVAudioUnit.h"
#include "tests/audio/AudioTestConstants.h"
#include "tests/audio/AudioTestHarness.h"
#include "tests/audio/FaultServer.h"
#include "tests/audio/IcecastServer.h"

namespace {

using H = AudioTestHarness;

const auto* const kEnvironment =
    ::testing::AddGlobalTestEnvironment(new HarnessEnvironment("audio_decoder_tests"));

// Whether a file whose name holds part is mapped into this process.
bool Mapped(const std::string& part) {
  std::ifstream maps("/proc/self/maps");
  const std::string text{std::istreambuf_iterator<char>(maps), {}};
  return text.find(part) != std::string::npos;
}

bool Hears(double hz) {
  const std::uintmax_t size = H::CaptureSize();
  const std::vector<std::int16_t> recent = H::CaptureLeft(size > kQuarterSecond ? size - kQuarterSecond : 0);
  return std::abs(FrequencyOf(recent) - hz) < 15 && Rms(recent) > 1000;
}

class DecoderChoiceTest : public EngineTest {};

TEST_F(DecoderChoiceTest, Mp3AndAacPlayWithoutFfmpegAndVorbisLoadsIt) {
  FaultServer server;
  ASSERT_FALSE(Mapped("libawc_audio_decoder"));
  H::Engine().Play(server.Url("/tone"));
  ASSERT_TRUE(H::PumpUntil([] { return Hears(440); }, kWaitMs)) << H::Trace(H::Notices());
  EXPECT_FALSE(Mapped("libawc_audio_decoder"));
  EXPECT_FALSE(Mapped("libavcodec"));
  H::Engine().Stop();

  H::Engine().Play(MountUrl("/tone.aac"));
  ASSERT_TRUE(H::PumpUntil([] { return Hears(550); }, kWaitMs)) << H::Trace(H::Notices());
  EXPECT_TRUE(Mapped("libfaad"));
  EXPECT_FALSE(Mapped("libawc_audio_decoder"));
  EXPECT_FALSE(Mapped("libavcodec"));
  H::Engine().Stop();

  H::Engine().Play(MountUrl("/tone.ogg"));
  ASSERT_TRUE(H::PumpUntil([] { return Hears(660); }, kWaitMs)) << H::Trace(H::Notices());
  EXPECT_TRUE(Mapped("libawc_audio_decoder"));
  EXPECT_FALSE(H::Has(kAudioFailed)) << H::Trace(H::Notices());
}

}  // namespace
