// The radio engine's tap handed on to a recorder, which its last owner stops.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "playback/RadioEngine.h"
#include "recording/StreamRecorder.h"

// Passes each call of the engine's tap straight to the recorder, which must not be null. Shared
// ownership sets the end of the recording: the recorder is stopped when the last holder lets go,
// so not while a holder is still inside a call.
class TRecorderTap final : public StreamTap {
 public:
  explicit TRecorderTap(std::shared_ptr<recording::StreamRecorder> recorder)
      : recorder_(std::move(recorder)) {}
  ~TRecorderTap() override { recorder_->Stop(); }
  TRecorderTap(const TRecorderTap&) = delete;
  TRecorderTap& operator=(const TRecorderTap&) = delete;
  void Response(const std::string& content_type) override { recorder_->Response(content_type); }
  void Audio(const char* data, std::size_t size) override { recorder_->Audio(data, size); }
  void Title(const std::string& title) override { recorder_->Title(title); }

 private:
  std::shared_ptr<recording::StreamRecorder> recorder_;
};
