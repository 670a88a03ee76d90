// TRadioRecorder: records the radio station playing, one file per title, through the radio
// engine's tap. The recording itself (cuts, names, tags, the disk) is the recorder's, on its own
// writer thread; what it tells reaches the handlers on the main thread, in the order told.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "playback/RadioEngine.h"

class QObject;

class TRadioRecorder {
 public:
  // All run on the main thread.
  struct Handlers {
    std::function<void(const std::filesystem::path&)> track_written;
    std::function<void(const std::string& reason)> failed;  // the recording has ended on its own
  };

  TRadioRecorder(RadioEngine& engine, Handlers handlers);
  // Stops, and waits a little for the last track to be finished, so that quitting while
  // recording leaves no track half-named.
  ~TRadioRecorder();
  TRadioRecorder(const TRadioRecorder&) = delete;
  TRadioRecorder& operator=(const TRadioRecorder&) = delete;

  // Main thread. Records station, whose title is now title, into its folder from now on.
  void Start(const std::string& station, const std::string& title);
  // Main thread; returns at once. The track in progress is finished as partial.
  void Stop();
  bool Recording() const { return recording_; }
  // The folder of the recording in progress or of the last one.
  const std::filesystem::path& Folder() const { return folder_; }

  // What the writer thread shares with the main thread; it outlives this.
  struct Relay;

 private:
  // Main thread: the recording of generation has told something.
  void OnTrackWritten(std::uint64_t generation, const std::filesystem::path& path);
  void OnFailed(std::uint64_t generation, const std::string& reason);

  RadioEngine& engine_;
  Handlers handlers_;
  // What the writer thread posts is queued to this, and dropped with it.
  std::unique_ptr<QObject> context_;
  std::shared_ptr<Relay> relay_;
  std::uint64_t generation_ = 0;    // of the recording in progress or the last one
  std::shared_ptr<StreamTap> tap_;  // holds the recorder
  std::filesystem::path folder_;
  bool recording_ = false;
};
