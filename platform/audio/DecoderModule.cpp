/*
 * Loads the FFmpeg decoder module at run time and wraps its two C entry points as methods. Preload
 * starts the one shared load ahead of need, and Get gives its result, through which Create and
 * Recognizes are called.
 */
#include "platform/audio/DecoderModule.h"

#include <cstdio>

#include "platform/modules/BackgroundLoad.h"
#include "platform/modules/ModuleLoader.h"

namespace audio {
namespace {

constexpr char kModuleFileName[] = "libawc_audio_decoder.so";

// The one load of the module in this process. Never destroyed: the loading thread may outlive main.
platform::BackgroundLoad<std::unique_ptr<const DecoderModule>>& TheLoad() {
  static auto* load = new platform::BackgroundLoad<std::unique_ptr<const DecoderModule>>([] {
    return DecoderModule::LoadFrom(
        platform::ProgramFileCandidates(kModuleFileName, AWC_AUDIO_DECODER_MODULE));
  });
  return *load;
}

}  // namespace

DecoderModule::DecoderModule(CreateDecoderFunction* create, RecognizesFunction* recognizes)
    : create_(create), recognizes_(recognizes) {}

std::unique_ptr<const DecoderModule> DecoderModule::LoadFrom(const std::vector<std::string>& paths) {
  std::string failure;
  // The order of the names fixes the indexes used below: entry point 0 creates and 1 recognizes.
  // The casts cannot catch a mix-up, so change both together.
  const auto module = platform::LoadModule(paths, {kCreateDecoderSymbol, kRecognizesSymbol}, failure);
  if (!module) {
    std::fprintf(stderr, "audio: no decoder module: %s\n", failure.c_str());
    return nullptr;
  }
  return std::unique_ptr<const DecoderModule>(
      new DecoderModule(reinterpret_cast<CreateDecoderFunction*>(module->entry_points[0]),
                        reinterpret_cast<RecognizesFunction*>(module->entry_points[1])));
}

void DecoderModule::Preload() { TheLoad().Start(); }

// The pointer is borrowed from the load, which keeps ownership; null means that loading failed.
const DecoderModule* DecoderModule::Get() { return TheLoad().Get().get(); }

std::unique_ptr<Decoder> DecoderModule::Create(const DecoderRequest& request) const {
  // The module hands over a raw pointer, owned from here on by the caller. Its code must stay
  // loaded while the decoder lives.
  return std::unique_ptr<Decoder>(create_(request));
}

bool DecoderModule::Recognizes(const std::string& bytes, const std::string& content_type) const {
  return recognizes_(bytes, content_type);
}

}  // namespace audio
