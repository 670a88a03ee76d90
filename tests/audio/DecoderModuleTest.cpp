// The decoder module is found, loaded and used through its entry points; what is not a module
// is passed over.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "platform/audio/DecoderModule.h"

namespace {

// A fixture that cannot be opened gives an empty string, not an error.
std::string ReadFixture(const std::string& name) {
  std::ifstream file(std::string(AWC_FIXTURES_DIR) + "/audio/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

TEST(DecoderModuleTest, LoadsTheFirstPathThatIsAModule) {
  const std::string not_a_module = std::string(AWC_FIXTURES_DIR) + "/audio/tone440.mp3";
  // The candidates are a missing file, an existing file that is no library, and the real module.
  // Getting a module shows that neither failure ends the search.
  auto module = audio::DecoderModule::LoadFrom(
      {"/nonexistent/libawc_audio_decoder.so", not_a_module, AWC_AUDIO_DECODER_MODULE});
  ASSERT_NE(module, nullptr);

  const std::string mp3 = ReadFixture("tone440.mp3");
  EXPECT_TRUE(module->Recognizes(mp3, "audio/mpeg"));
  // The content type is the same as above, so the bytes themselves must decide.
  EXPECT_FALSE(module->Recognizes(std::string(4096, 'x'), "audio/mpeg"));

  std::size_t offset = 0;
  // The reader hands out at most what is left and returns 0 at the end, which is how the decoding
  // loop below comes to stop. It holds mp3 and offset by reference, so both must outlive the
  // decoder.
  auto decoder = module->Create({.reader = [&](char* out, std::size_t size) -> long {
                                   std::size_t take = std::min(size, mp3.size() - offset);
                                   std::copy_n(mp3.data() + offset, take, out);
                                   offset += take;
                                   return static_cast<long>(take);
                                 },
                                 .content_type = "audio/mpeg",
                                 .out_rate = 44100,
                                 .on_title = {}});
  ASSERT_TRUE(decoder->Open());
  std::vector<std::int16_t> pcm;
  while (decoder->DecodeNext(pcm)) {
  }
  EXPECT_GT(pcm.size(), 44100u);  // the fixture holds more than half a second of stereo
}

TEST(DecoderModuleTest, NoModuleAmongThePathsGivesNone) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(audio::DecoderModule::LoadFrom({"/nonexistent/libawc_audio_decoder.so", AWC_FIXTURES_DIR}),
            nullptr);
  // Fetching the text also ends the capture begun above.
  EXPECT_NE(testing::internal::GetCapturedStderr().find("audio: no decoder module:"), std::string::npos);
}

}  // namespace
