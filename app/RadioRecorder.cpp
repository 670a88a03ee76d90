/*
 * Records what the radio engine plays by giving it a tap that feeds a recorder, and brings the
 * recorder's news from its writer thread to the main thread. Start sets the tap and Stop takes it
 * away, while the shared Relay queues the news to a QObject that lives no longer than the owner. A
 * generation number, raised by each Start, tells news of the latest recording from late news of an
 * earlier one.
 */
#include "app/RadioRecorder.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <utility>

#include "app/RecorderTap.h"
#include "core/ThreadSafety.h"
#include "recording/StationFolder.h"
#include "recording/StreamRecorder.h"

namespace {

// How long quitting waits for the last track's rename.
constexpr auto kFinishWait = std::chrono::seconds(3);

std::string Today() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char date[16];
  std::strftime(date, sizeof date, "%Y-%m-%d", &local);
  return date;
}

}  // namespace

// The callbacks share ownership of this, so a writer that finishes after the destructor has given
// up waiting still finds the mutex and the count.
struct TRadioRecorder::Relay {
  awc::Mutex mutex;
  std::condition_variable changed;
  QObject* context AWC_GUARDED_BY(mutex);    // null once the owner is going
  int unfinished AWC_GUARDED_BY(mutex) = 0;  // recordings started and not yet finished

  explicit Relay(QObject* owner_context) : context(owner_context) {}

  // Writer thread: work runs later on the main thread, unless the owner is gone by then.
  void Post(std::function<void()> work) AWC_EXCLUDES(mutex) {
    // Held across the test and the queuing, so that the destructor cannot clear and destroy
    // context between the two.
    awc::MutexLock lock(mutex);
    if (context) QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
  }
  void Finished() AWC_EXCLUDES(mutex) {
    awc::MutexLock lock(mutex);
    --unfinished;
    changed.notify_all();
  }
};

TRadioRecorder::TRadioRecorder(RadioEngine& engine, Handlers handlers)
    : engine_(engine),
      handlers_(std::move(handlers)),
      context_(std::make_unique<QObject>()),
      relay_(std::make_shared<Relay>(context_.get())) {}

TRadioRecorder::~TRadioRecorder() {
  Stop();
  awc::MutexLock lock(relay_->mutex);
  relay_->context = nullptr;
  const auto until = std::chrono::steady_clock::now() + kFinishWait;
  // Waiting lets go of the mutex, which Finished needs to lower the count; earlier recordings
  // still finishing are waited for too.
  while (relay_->unfinished > 0 && lock.WaitUntil(relay_->changed, until)) {
  }
}

void TRadioRecorder::Start(const std::string& station, const std::string& title) {
  Stop();
  folder_ = recording::StationFolder(station);
  const std::uint64_t generation = ++generation_;
  {
    // Counted before the recorder exists, so that an early finish cannot take the count below
    // zero.
    awc::MutexLock lock(relay_->mutex);
    ++relay_->unfinished;
  }
  recording::RecorderEvents events{
      .track_written =
          [this, relay = relay_, generation](const std::filesystem::path& path) {
            // The writer only passes this along; it is used on the main thread, in work that is
            // dropped with context_.
            relay->Post([this, generation, path] { OnTrackWritten(generation, path); });
          },
      .failed =
          [this, relay = relay_, generation](const std::string& reason) {
            relay->Post([this, generation, reason] { OnFailed(generation, reason); });
          },
      .finished = [relay = relay_] { relay->Finished(); },
  };
  auto recorder = recording::StreamRecorder::Start({.folder = folder_,
                                                    .station = station,
                                                    .date = Today(),
                                                    .title = title,
                                                    .ogg_headers = engine_.ResponseHead()},
                                                   std::move(events));
  tap_ = std::make_shared<TRecorderTap>(std::move(recorder));
  recording_ = true;
  engine_.SetTap(tap_);
}

void TRadioRecorder::Stop() {
  if (!recording_) return;
  recording_ = false;
  engine_.SetTap(nullptr);
  tap_.reset();  // the engine's copy may be in a call still
}

void TRadioRecorder::OnTrackWritten(std::uint64_t generation, const std::filesystem::path& path) {
  // Recording_ is not tested, since the last track is written after Stop; once another Start has
  // raised the generation, it goes unreported.
  if (generation == generation_ && handlers_.track_written) handlers_.track_written(path);
}

void TRadioRecorder::OnFailed(std::uint64_t generation, const std::string& reason) {
  if (generation != generation_ || !recording_) return;
  // Stopped before the handler runs, so that the handler sees Recording() false and may call
  // Start.
  Stop();
  if (handlers_.failed) handlers_.failed(reason);
}
