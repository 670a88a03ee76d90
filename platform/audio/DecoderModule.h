// The decoder module, loaded at run time: FFmpeg and the libraries it pulls in (some 50 ms to
// load, 16 MiB resident). MP3 stations decode without it, so it is loaded only when a response's
// type shows that the stream may need it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"

namespace audio {

class DecoderModule {
 public:
  // Starts loading the module on a thread of its own; later calls do nothing.
  static void Preload();
  // Waits for the load, starting it when Preload was not called. Null when the module could not
  // be loaded; the reason was written to standard error.
  static const DecoderModule* Get();

  // Loads the first of paths that is a decoder module; null, with the reasons on standard
  // error, when none is. Get loads from the program's own places for its files (see
  // platform/modules/ModuleLoader.h). The module's code stays loaded for the rest of the process.
  static std::unique_ptr<const DecoderModule> LoadFrom(const std::vector<std::string>& paths);

  std::unique_ptr<Decoder> Create(const DecoderRequest& request) const;
  bool Recognizes(const std::string& bytes, const std::string& content_type) const;

 private:
  DecoderModule(CreateDecoderFunction* create, RecognizesFunction* recognizes);

  CreateDecoderFunction* const create_;
  RecognizesFunction* const recognizes_;
};

}  // namespace audio
