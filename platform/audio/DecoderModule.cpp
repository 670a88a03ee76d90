#include "platform/audio/DecoderModule.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace audio {
namespace {

constexpr char kModuleFileName[] = "libawc_audio_decoder.so";

// Next to the program first, then where the build put it.
std::vector<std::string> ModuleCandidates() {
  std::vector<std::string> candidates;
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) candidates.push_back((program.parent_path() / kModuleFileName).string());
  candidates.emplace_back(AWC_AUDIO_DECODER_MODULE);
  return candidates;
}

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
  std::string reasons;
  for (const std::string& path : paths) {
    if (!std::filesystem::exists(path)) continue;
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      reasons += std::string(" ") + dlerror() + ";";
      continue;
    }
    auto* create = reinterpret_cast<CreateDecoderFunction*>(dlsym(module, kCreateDecoderSymbol));
    auto* recognizes = reinterpret_cast<RecognizesFunction*>(dlsym(module, kRecognizesSymbol));
    if (create && recognizes)
      return std::unique_ptr<const DecoderModule>(new DecoderModule(create, recognizes));
    reasons += " " + path + " lacks its entry points;";
    dlclose(module);
  }
  if (reasons.empty()) reasons = std::string(" ") + kModuleFileName + " not found;";
  std::fprintf(stderr, "audio: no decoder module:%s\n", reasons.c_str());
  return nullptr;
}

void DecoderModule::Preload() {
  LoadState& load = TheLoad();
  std::call_once(load.started, [&load] {
    std::thread([&load] {
      load.module = DecoderModule::LoadFrom(ModuleCandidates());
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
