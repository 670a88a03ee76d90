#include "platform/audio/DecoderModule.h"

#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include "platform/modules/ModuleLoader.h"

namespace audio {
namespace {

constexpr char kModuleFileName[] = "libawc_audio_decoder.so";

struct LoadState {
  std::once_flag started;
  std::unique_ptr<const DecoderModule> module;
  std::promise<const DecoderModule*> promise;
  std::shared_future<const DecoderModule*> result = promise.get_future().share();
};

LoadState& TheLoad() {
  static auto* state = new LoadState;  // never destroyed: the loading thread may outlive main
  return *state;
}

}  // namespace

DecoderModule::DecoderModule(CreateDecoderFunction* create, RecognizesFunction* recognizes)
    : create_(create), recognizes_(recognizes) {}

std::unique_ptr<const DecoderModule> DecoderModule::LoadFrom(const std::vector<std::string>& paths) {
  std::string failure;
  const auto module = platform::LoadModule(paths, {kCreateDecoderSymbol, kRecognizesSymbol}, failure);
  if (!module) {
    std::fprintf(stderr, "audio: no decoder module: %s\n", failure.c_str());
    return nullptr;
  }
  return std::unique_ptr<const DecoderModule>(
      new DecoderModule(reinterpret_cast<CreateDecoderFunction*>(module->entry_points[0]),
                        reinterpret_cast<RecognizesFunction*>(module->entry_points[1])));
}

void DecoderModule::Preload() {
  LoadState& load = TheLoad();
  std::call_once(load.started, [&load] {
    std::thread([&load] {
      load.module = DecoderModule::LoadFrom(platform::ProgramFileCandidates(kModuleFileName, AWC_AUDIO_DECODER_MODULE));
      load.promise.set_value(load.module.get());
    }).detach();
  });
}

const DecoderModule* DecoderModule::Get() {
  Preload();
  return TheLoad().result.get();
}

std::unique_ptr<Decoder> DecoderModule::Create(const DecoderRequest& request) const {
  return std::unique_ptr<Decoder>(create_(request));
}

bool DecoderModule::Recognizes(const std::string& bytes, const std::string& content_type) const {
  return recognizes_(bytes, content_type);
}

}  // namespace audio
