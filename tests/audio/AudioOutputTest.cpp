// The output device: opened only while a stream uses it; on a machine whose sound device will not
// open there is none, until one does.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/PcmQueue.h"
#include "tests/support/WaitUntil.h"

namespace {

TEST(AudioOutputTest, ADeviceThatWillNotOpenIsNoneUntilItOpens) {
  // The disk driver starts, but its device cannot open a file in a folder that does not exist.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", "/nonexistent-folder/capture.raw", 1);
  audio::AudioOutput& output = audio::AudioOutput::Instance();
  ASSERT_EQ(output.Open(44100), 0);
  EXPECT_EQ(output.Open(44100), BASS_ERROR_ALREADY);
  EXPECT_FALSE(output.HasDevice());
  EXPECT_FALSE(output.HasDevice());
  // The next look finds a device that opens now.
  setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
  EXPECT_TRUE(output.HasDevice());

  auto queue = std::make_shared<audio::PcmQueue>(44100);
  const std::vector<std::int16_t> tone(audio::AudioOutput::PeriodSamples() * 4, 1000);
  ASSERT_TRUE(queue->Push(tone.data(), tone.size()));
  output.Attach(queue);
  {
    audio::OutputUse use(output);
    use.Acquire();
    // The silent device takes the samples at the pace of a real one.
    auto drained = std::async(std::launch::async, [&] { return queue->WaitUntilEmpty(); });
    const bool played = drained.wait_for(awc_test::kGenerousWait) == std::future_status::ready;
    if (!played) queue->Close();  // ends the wait
    EXPECT_TRUE(played && drained.get());
  }
  output.Detach(queue.get());
}

}  // namespace
