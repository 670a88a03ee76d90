#include "tests/app/RecordingAudio.h"

#include "playback/TVAudioUnit.h"

TVAudio* GlobalAudio = nullptr;

apptest::AudioCalls& apptest::RecordedAudio() {
  static AudioCalls calls;
  return calls;
}

TVAudio::TVAudio() : state_(nullptr) {}
TVAudio::~TVAudio() = default;

void TVAudio::Init() { ++apptest::RecordedAudio().inits; }
void TVAudio::Play(const std::string& url) { apptest::RecordedAudio().played.push_back(url); }
void TVAudio::Stop() { ++apptest::RecordedAudio().stops; }
void TVAudio::SetVolume(int level) { apptest::RecordedAudio().volumes.push_back(level); }
void TVAudio::ShowError(const std::string&) {}
