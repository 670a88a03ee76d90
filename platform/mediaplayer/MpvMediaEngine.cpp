#include "platform/mediaplayer/MpvMediaEngine.h"

#include <mpv/client.h>

#include <QByteArray>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/gl/SoftwareGl.h"
#include "platform/mediaplayer/MediaErrorText.h"
#include "platform/mediaplayer/MpvGlVideoSurface.h"
#include "platform/mediaplayer/MpvSoftwareVideoSurface.h"
#include "platform/mediaplayer/VariantChoice.h"

namespace {

constexpr int kWatchdogTickMs = 500;
constexpr int kMaxLogLines = 64;
constexpr char kOpenedHook[] = "on_preloaded";
// A reopen that has not loaded by then is abandoned for a fresh one: a connection made while the
// link was down waits out the network time-out, while a new one goes through as soon as the link
// is back.
constexpr int kReopenLimitMs = 3000;
// A reopened live channel that has played this long has recovered: its next drop starts a new
// outage with the whole give-up time. A drop before that continues the outage, so that a channel
// whose producer died (its last playlist still served, whose old segments play and stall again)
// still reaches the give-up.
constexpr int kRecoveredAfterMs = 10000;

bool IsActive(TWMPPlayState state) {
  return state == TWMPPlayState::Transitioning || state == TWMPPlayState::Buffering ||
         state == TWMPPlayState::Playing || state == TWMPPlayState::Reconnecting;
}

// The wait before the reopen after tries earlier ones of the same outage: at once, 0.5 s, 1 s,
// then every 2 s.
int ReopenDelayMs(unsigned tries) {
  constexpr int kDelaysMs[] = {0, 500, 1000};
  return tries < std::size(kDelaysMs) ? kDelaysMs[tries] : 2000;
}

void SetOption(mpv_handle* core, const char* name, const char* value) {
  mpv_set_option_string(core, name, value);
}

// On a software GL (Mesa's llvmpipe, softpipe, swrast) a QOpenGLWidget's own compositing costs
// about half a core at 25 fps before any video is drawn, while libmpv's software renderer into an
// image costs a fraction of that; a real GPU draws through GL for next to nothing.
bool DrawsThroughGl() {
  const QByteArray forced = qgetenv("AWC_VIDEO_SURFACE");
  if (forced == "gl") return true;
  if (forced == "software") return false;
  return !platform::UsesSoftwareGl();
}

// The video surface for player (which must have vo=libmpv and outlive it), as a child widget of
// parent, which owns it. The environment variable AWC_VIDEO_SURFACE set to "gl" or "software"
// overrides the choice.
MpvVideoSurface* CreateVideoSurface(mpv_handle* player, QWidget* parent,
                                    MpvVideoSurface::ReadyHandler on_ready) {
  if (DrawsThroughGl()) return new MpvGlVideoSurface(player, parent, std::move(on_ready));
  return new MpvSoftwareVideoSurface(player, parent, std::move(on_ready));
}

class MpvMediaEngine final : public MediaEngine {
 public:
  MpvMediaEngine(mpv_handle* core, const Setup& setup);
  ~MpvMediaEngine() override;

  void Open(const QString& url) override;
  void Replay() override;
  void Stop() override;
  double Position() const override;
  TWMPPlayState PlayState() const override { return state_; }
  QString Status() const override { return status_; }
  const std::vector<QString>& Errors() const override { return errors_; }
  void FitVideo(const QRect& area) override;
  int FramesShown() const override;
  bool HasVideoOutput() const override { return surface_ != nullptr; }
  void SetStallTimeout(int seconds) override { stall_seconds_ = seconds; }
  void SetLiveReconnect(int give_up_seconds, int slow_retry_seconds) override {
    give_up_seconds_ = give_up_seconds;
    slow_retry_seconds_ = slow_retry_seconds;
  }
  void SetVolume(double level) override;
  double Volume() const override { return DoubleProperty("volume"); }
  int VideoWidth() const override;

 private:
  // Runs a libmpv command; throws std::runtime_error with libmpv's reason when it fails.
  void Command(std::initializer_list<const char*> words);
  void Load();
  void IssueLoad();
  // Hands the address to libmpv; the state is the caller's to set.
  void StartLoad();
  // Returns libmpv's result of the stop command, so that only a caller's Stop raises it.
  int StopMedia();
  int StopPlayer();
  void Fail(const QString& description);
  void ReportError();
  void SetState(TWMPPlayState new_state, const QString& text);
  void MarkProgress();
  void Watch();
  void ReadVariants();
  void FollowLink();
  double CacheStateNumber(const char* key) const;
  bool HasDuration() const;
  double DoublePropertyOr(const char* name, double fallback) const;

  // The live reconnect: a drop (cause: what the user would be told) begins or continues an
  // outage, which reopens the address until the channel plays again, the give-up time passes, or
  // the user stops or opens media.
  bool InOutage() const { return outage_clock_.isValid(); }
  void Drop(const QString& cause);
  void Reopen();
  void GiveUp();
  void EndOutage();
  double DoubleProperty(const char* name) const;
  std::int64_t IntProperty(const char* name) const;

  void QueueDrain();
  void DrainEvents();
  void HandleEvent(const mpv_event& event);
  void HandleEndFile(const mpv_event_end_file& end);
  void HandleBuffering();

  mpv_handle* mpv_;
  QWidget& control_;
  Hooks hooks_;
  MpvVideoSurface* surface_ = nullptr;  // its widget is a child of the control; absent when headless

  QString url_;
  TWMPPlayState state_ = TWMPPlayState::Undefined;
  QString status_;
  std::vector<QString> errors_;

  // The media being opened or played: libmpv's playlist entry once its START_FILE has come.
  bool awaiting_start_ = false;
  bool load_waits_for_surface_ = false;
  std::uint64_t entry_id_ = 0;
  QStringList log_lines_;
  bool failure_pending_ = false;
  QString failure_library_error_;

  QTimer watchdog_;
  QElapsedTimer since_progress_;
  double last_position_ = -1;
  std::int64_t last_buffering_ = -1;
  int stall_seconds_;

  enum class Outage { None, Reconnecting, GivenUp };
  bool live_ = false;  // the loaded media has no duration
  Outage outage_ = Outage::None;
  QElapsedTimer outage_clock_;   // from the outage's first drop until the channel has recovered
  QElapsedTimer reopen_clock_;   // while a reopen has not yet loaded
  QElapsedTimer playing_again_;  // from the reopened channel's first picture until it has recovered
  unsigned reopen_tries_ = 0;
  QString outage_cause_;
  QTimer reopen_timer_;
  int give_up_seconds_;
  int slow_retry_seconds_;
  // While OnError's handlers run: a Stop from them answers the error, and is not the user's.
  bool reporting_error_ = false;

  // The variants of a stream with several (an HLS master playlist), lowest bit rate first, of
  // which the one playing follows what the link carries (VariantChoice.h). libmpv 0.35 lists
  // every variant's tracks but not their bit rates (its track-list has no "hls-bitrate" yet), so
  // they are ranked by picture size, and the rate of the one playing is measured.
  struct Variant {
    std::int64_t video_id = 0;
    std::int64_t audio_id = 0;  // 0: the sound is not the variant's own
  };
  std::vector<Variant> variants_;
  int variant_ = 0;
  QElapsedTimer variant_chosen_;
  QElapsedTimer since_buffering_;
  int failed_probes_ = 0;
  bool probing_up_ = false;

  std::atomic<bool> drain_queued_{false};
};

MpvMediaEngine::MpvMediaEngine(mpv_handle* core, const Setup& setup)
    : mpv_(core),
      control_(*setup.control),
      hooks_(setup.hooks),
      stall_seconds_(setup.stall_seconds),
      give_up_seconds_(setup.give_up_seconds),
      slow_retry_seconds_(setup.slow_retry_seconds) {
  mpv_request_log_messages(mpv_, "warn");
  mpv_observe_property(mpv_, 0, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(mpv_, 0, "cache-buffering-state", MPV_FORMAT_INT64);
  // Whether the media is live is read in this hook, while libmpv waits: what its "duration" holds
  // there is the demuxer's own, while soon after, for a stream without one, it is an estimate from
  // what has been buffered so far.
  mpv_hook_add(mpv_, 0, kOpenedHook, 0);
  // Runs on a libmpv thread: it must not block nor call libmpv, so it only queues the draining
  // of the event queue to the main thread.
  mpv_set_wakeup_callback(
      mpv_, [](void* engine) { static_cast<MpvMediaEngine*>(engine)->QueueDrain(); }, this);
  SetVolume(setup.volume);
  watchdog_.setInterval(kWatchdogTickMs);
  QObject::connect(&watchdog_, &QTimer::timeout, &control_, [this] { Watch(); });
  reopen_timer_.setSingleShot(true);
  QObject::connect(&reopen_timer_, &QTimer::timeout, &control_, [this] { Reopen(); });
  if (setup.headless) return;
  // Main thread, from the surface's first show (for the GL surface, inside its first paint,
  // where nothing may throw: a refused open becomes the media's error instead).
  surface_ = CreateVideoSurface(mpv_, &control_, [this](bool failed) {
    if (!load_waits_for_surface_) return;
    if (failed) {
      Fail(QStringLiteral("The video output could not start."));
      return;
    }
    try {
      IssueLoad();
    } catch (const std::runtime_error& refused) {
      Fail(QString::fromUtf8(refused.what()));
    }
  });
  surface_->widget().setGeometry(setup.video_area);
  surface_->widget().show();
}

MpvMediaEngine::~MpvMediaEngine() {
  // The renderer must be gone before the player core.
  delete surface_;
  mpv_set_wakeup_callback(mpv_, nullptr, nullptr);
  mpv_terminate_destroy(mpv_);
}

void MpvMediaEngine::Open(const QString& url) {
  url_ = url;
  Load();
}

void MpvMediaEngine::Replay() {
  if (url_.isEmpty() || IsActive(state_)) return;
  Load();
}

void MpvMediaEngine::Stop() {
  if (outage_ == Outage::GivenUp && !reporting_error_) EndOutage();
  if (!IsActive(state_)) return;
  EndOutage();
  const int result = StopMedia();
  SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
  if (result < 0)
    throw std::runtime_error(std::string("The media player could not stop: ") + mpv_error_string(result));
}

double MpvMediaEngine::Position() const {
  const double position = DoubleProperty("time-pos");
  return position < 0 ? 0 : position;
}

void MpvMediaEngine::FitVideo(const QRect& area) {
  if (surface_) surface_->widget().setGeometry(area);
}

int MpvMediaEngine::VideoWidth() const {
  const std::int64_t width = entry_id_ ? IntProperty("width") : 0;
  return width < 0 ? 0 : static_cast<int>(width);
}

int MpvMediaEngine::FramesShown() const {
  if (surface_) return surface_->framesShown();
  if (!entry_id_) return 0;
  const std::int64_t frame = IntProperty("estimated-frame-number");
  return frame < 0 ? 0 : static_cast<int>(frame);
}

void MpvMediaEngine::SetVolume(double level) { mpv_set_property(mpv_, "volume", MPV_FORMAT_DOUBLE, &level); }

void MpvMediaEngine::Command(std::initializer_list<const char*> words) {
  std::vector<const char*> args(words);
  args.push_back(nullptr);
  const int result = mpv_command(mpv_, args.data());
  if (result < 0) {
    throw std::runtime_error(std::string("The media player refused the command ") + args[0] + ": " +
                             mpv_error_string(result));
  }
}

void MpvMediaEngine::Load() {
  EndOutage();
  errors_.clear();
  log_lines_.clear();
  failure_pending_ = false;
  if (surface_) surface_->setShowingVideo(true);
  if (surface_ && !surface_->isReady()) {
    // The renderer comes with the surface's first show; until then the open waits.
    load_waits_for_surface_ = true;
    SetState(TWMPPlayState::Transitioning, QStringLiteral("Opening..."));
    return;
  }
  IssueLoad();
}

void MpvMediaEngine::IssueLoad() {
  load_waits_for_surface_ = false;
  StartLoad();
  SetState(TWMPPlayState::Transitioning, QStringLiteral("Opening..."));
}

void MpvMediaEngine::StartLoad() {
  const QByteArray address = url_.toUtf8();
  Command({"loadfile", address.constData(), "replace"});
  awaiting_start_ = true;
  entry_id_ = 0;
  live_ = false;
  variants_.clear();
  MarkProgress();
  watchdog_.start();
}

int MpvMediaEngine::StopMedia() {
  awaiting_start_ = false;
  load_waits_for_surface_ = false;
  failure_pending_ = false;
  entry_id_ = 0;
  watchdog_.stop();
  if (surface_) surface_->setShowingVideo(false);
  return StopPlayer();
}

// libmpv's END_FILE of the stopped media is ignored, as the engine no longer waits for it.
int MpvMediaEngine::StopPlayer() {
  const char* stop[] = {"stop", nullptr};
  return mpv_command(mpv_, stop);
}

void MpvMediaEngine::Fail(const QString& description) {
  EndOutage();
  StopMedia();
  SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
  errors_.push_back(description);
  ReportError();
}

void MpvMediaEngine::ReportError() {
  const QScopedValueRollback reporting(reporting_error_, true);
  hooks_.error_queued();
}

void MpvMediaEngine::SetState(TWMPPlayState new_state, const QString& text) {
  if (new_state == state_ && text == status_) return;
  state_ = new_state;
  status_ = text;
  hooks_.play_state_changed(new_state);
}

void MpvMediaEngine::MarkProgress() { since_progress_.start(); }

// Main thread, every tick while media is opened or played or an outage lasts.
void MpvMediaEngine::Watch() {
  if (outage_ == Outage::Reconnecting && outage_clock_.elapsed() >= give_up_seconds_ * 1000LL) {
    GiveUp();
    return;
  }
  if (reopen_clock_.isValid() && reopen_clock_.elapsed() >= kReopenLimitMs) {
    reopen_tries_ = 0;  // the reopen itself was the wait: the next one goes at once
    Drop(DescribeUnansweredOpen());
    return;
  }
  if (playing_again_.isValid() && playing_again_.elapsed() >= kRecoveredAfterMs) {
    playing_again_.invalidate();
    outage_clock_.invalidate();
  }
  if (outage_ != Outage::None) return;
  FollowLink();
  // A stream can stall without any event: a live playlist whose producer died keeps libmpv
  // buffering forever. Progress is the play position or the buffer fill moving.
  const double position = DoubleProperty("time-pos");
  const std::int64_t buffering = IntProperty("cache-buffering-state");
  if (position != last_position_ || buffering != last_buffering_) {
    last_position_ = position;
    last_buffering_ = buffering;
    MarkProgress();
    return;
  }
  if (since_progress_.elapsed() < stall_seconds_ * 1000LL) return;
  if (live_ || InOutage()) {
    Drop(DescribeStalledStream(stall_seconds_));
  } else {
    Fail(DescribeStalledStream(stall_seconds_));
  }
}

void MpvMediaEngine::ReadVariants() {
  variants_.clear();
  mpv_node list;
  if (mpv_get_property(mpv_, "track-list", MPV_FORMAT_NODE, &list) < 0) return;
  struct Track {
    std::int64_t id = 0;
    std::int64_t pixels = 0;
    bool selected = false;
  };
  std::vector<Track> video;
  std::vector<Track> audio;
  for (int i = 0; list.format == MPV_FORMAT_NODE_ARRAY && i < list.u.list->num; ++i) {
    const mpv_node& entry = list.u.list->values[i];
    if (entry.format != MPV_FORMAT_NODE_MAP) continue;
    Track track;
    std::string type;
    std::int64_t width = 0;
    std::int64_t height = 0;
    for (int k = 0; k < entry.u.list->num; ++k) {
      const std::string key = entry.u.list->keys[k];
      const mpv_node& value = entry.u.list->values[k];
      if (key == "type" && value.format == MPV_FORMAT_STRING) type = value.u.string;
      if (value.format == MPV_FORMAT_INT64) {
        if (key == "id") track.id = value.u.int64;
        if (key == "demux-w") width = value.u.int64;
        if (key == "demux-h") height = value.u.int64;
      }
      if (key == "selected" && value.format == MPV_FORMAT_FLAG) track.selected = value.u.flag;
    }
    track.pixels = width * height;
    if (type == "video") video.push_back(track);
    if (type == "audio") audio.push_back(track);
  }
  mpv_free_node_contents(&list);
  if (video.size() < 2) return;
  std::vector<std::size_t> order(video.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return video[a].pixels < video[b].pixels; });
  // Variants that each carry their own sound list one audio track each, in the order of their
  // video tracks. Both must move together: FFmpeg fetches a variant's segments for as long as
  // any of its tracks is selected.
  const bool own_sound = audio.size() == video.size();
  for (const std::size_t index : order) {
    if (video[index].selected) variant_ = static_cast<int>(variants_.size());
    variants_.push_back({video[index].id, own_sound ? audio[index].id : 0});
  }
  variant_chosen_.start();
  since_buffering_.start();
  failed_probes_ = 0;
  probing_up_ = false;
}

// Main thread, from the watchdog. The variant changes by switching tracks: libmpv 0.35 on FFmpeg
// 5.1 starts the new variant's playlist at the live position and plays on after about a second
// of buffering, while a reopen with another "hls-bitrate" would open and probe the whole master
// playlist again.
void MpvMediaEngine::FollowLink() {
  if (variants_.size() < 2) return;
  int buffering = 0;
  mpv_get_property(mpv_, "paused-for-cache", MPV_FORMAT_FLAG, &buffering);
  if (buffering) since_buffering_.start();
  VariantLook look;
  look.variants = static_cast<int>(variants_.size());
  look.current = variant_;
  look.buffering = buffering != 0;
  look.input_bits_per_second = 8 * CacheStateNumber("raw-input-rate");
  look.variant_bits_per_second =
      std::max(0.0, DoubleProperty("video-bitrate")) + std::max(0.0, DoubleProperty("audio-bitrate"));
  look.seconds_since_switch = variant_chosen_.elapsed() / 1000.0;
  look.seconds_without_buffering = since_buffering_.elapsed() / 1000.0;
  look.failed_probes = failed_probes_;
  const int chosen = ChooseVariant(look);
  if (chosen == variant_) {
    // A try up that has held as long as the first probe waits has succeeded.
    if (probing_up_ && look.seconds_since_switch >= ProbeUpAfterSeconds(0)) {
      probing_up_ = false;
      failed_probes_ = 0;
    }
    return;
  }
  if (chosen < variant_ && probing_up_) ++failed_probes_;
  probing_up_ = chosen > variant_;
  variant_ = chosen;
  Variant variant = variants_[static_cast<std::size_t>(chosen)];
  mpv_set_property(mpv_, "vid", MPV_FORMAT_INT64, &variant.video_id);
  if (variant.audio_id) mpv_set_property(mpv_, "aid", MPV_FORMAT_INT64, &variant.audio_id);
  variant_chosen_.start();
  since_buffering_.start();
}

double MpvMediaEngine::CacheStateNumber(const char* key) const {
  mpv_node state;
  if (mpv_get_property(mpv_, "demuxer-cache-state", MPV_FORMAT_NODE, &state) < 0) return 0;
  double number = 0;
  for (int k = 0; state.format == MPV_FORMAT_NODE_MAP && k < state.u.list->num; ++k) {
    const mpv_node& value = state.u.list->values[k];
    if (std::string(state.u.list->keys[k]) != key) continue;
    if (value.format == MPV_FORMAT_INT64) number = static_cast<double>(value.u.int64);
    if (value.format == MPV_FORMAT_DOUBLE) number = value.u.double_;
  }
  mpv_free_node_contents(&state);
  return number;
}

bool MpvMediaEngine::HasDuration() const { return DoublePropertyOr("duration", -1) > 0; }

void MpvMediaEngine::Drop(const QString& cause) {
  outage_cause_ = cause;
  // A stalled channel, or a reopen that is still trying, must not start playing behind the
  // engine's back.
  StopPlayer();
  entry_id_ = 0;
  awaiting_start_ = false;
  reopen_clock_.invalidate();
  playing_again_.invalidate();
  if (!InOutage()) {
    outage_clock_.start();
    reopen_tries_ = 0;
  }
  if (outage_ == Outage::GivenUp) {
    reopen_timer_.start(slow_retry_seconds_ * 1000);
    return;
  }
  outage_ = Outage::Reconnecting;
  SetState(TWMPPlayState::Reconnecting, QStringLiteral("Reconnecting..."));
  reopen_timer_.start(ReopenDelayMs(reopen_tries_++));
}

// Main thread, from the reopen timer.
void MpvMediaEngine::Reopen() {
  log_lines_.clear();
  failure_pending_ = false;
  // After the give-up the video area is black, as after any failure, until the channel answers.
  if (surface_ && outage_ == Outage::GivenUp) surface_->setShowingVideo(true);
  try {
    StartLoad();
  } catch (const std::runtime_error& refused) {
    Drop(QString::fromUtf8(refused.what()));
    return;
  }
  reopen_clock_.start();
}

// What a failed open shows; the reopens go on at the slow pace, quietly, in the stopped state.
void MpvMediaEngine::GiveUp() {
  StopMedia();
  reopen_clock_.invalidate();
  outage_ = Outage::GivenUp;
  SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
  errors_.push_back(outage_cause_);
  ReportError();
  // The error's handlers may have opened other media, which ends the outage.
  if (outage_ == Outage::GivenUp) reopen_timer_.start(slow_retry_seconds_ * 1000);
}

void MpvMediaEngine::EndOutage() {
  outage_ = Outage::None;
  outage_clock_.invalidate();
  reopen_clock_.invalidate();
  playing_again_.invalidate();
  reopen_tries_ = 0;
  reopen_timer_.stop();
}

double MpvMediaEngine::DoubleProperty(const char* name) const { return DoublePropertyOr(name, -1); }

double MpvMediaEngine::DoublePropertyOr(const char* name, double fallback) const {
  double value = 0;
  return mpv_get_property(mpv_, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : fallback;
}

std::int64_t MpvMediaEngine::IntProperty(const char* name) const {
  std::int64_t value = 0;
  return mpv_get_property(mpv_, name, MPV_FORMAT_INT64, &value) >= 0 ? value : -1;
}

// Any thread (libmpv's). Coalesces wakeups: one drain is queued at a time.
void MpvMediaEngine::QueueDrain() {
  if (drain_queued_.exchange(true)) return;
  QMetaObject::invokeMethod(
      &control_, [this] { DrainEvents(); }, Qt::QueuedConnection);
}

// Main thread.
void MpvMediaEngine::DrainEvents() {
  drain_queued_ = false;
  while (true) {
    const mpv_event* event = mpv_wait_event(mpv_, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    HandleEvent(*event);
  }
  // libmpv hands out the log lines that name the cause after the END_FILE they explain, in the
  // same drain.
  if (failure_pending_) {
    failure_pending_ = false;
    const QString cause = DescribeOpenFailure(log_lines_, failure_library_error_);
    if (live_ || InOutage()) {
      Drop(cause);
    } else {
      Fail(cause);
    }
  }
}

void MpvMediaEngine::HandleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      if (log_lines_.size() >= kMaxLogLines) log_lines_.removeFirst();
      log_lines_.append(QString::fromUtf8(message->prefix) + QStringLiteral(": ") +
                        QString::fromUtf8(message->text).trimmed());
      break;
    }
    case MPV_EVENT_START_FILE:
      if (awaiting_start_) {
        awaiting_start_ = false;
        entry_id_ = static_cast<std::uint64_t>(
            static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
        MarkProgress();
      }
      break;
    case MPV_EVENT_FILE_LOADED:
      if (entry_id_) {
        MarkProgress();
        reopen_clock_.invalidate();
        ReadVariants();
      }
      break;
    case MPV_EVENT_HOOK: {
      // libmpv waits until the hook is continued, also for media the engine no longer follows.
      const auto* hook = static_cast<const mpv_event_hook*>(event.data);
      if (entry_id_) live_ = !HasDuration();
      mpv_hook_continue(mpv_, hook->id);
      break;
    }
    case MPV_EVENT_PLAYBACK_RESTART:
      if (entry_id_) {
        MarkProgress();
        if (outage_ != Outage::None) {
          // The error of the give-up belonged to the outage, which is over.
          if (outage_ == Outage::GivenUp) errors_.clear();
          outage_ = Outage::None;
          playing_again_.start();
        }
        SetState(TWMPPlayState::Playing, QStringLiteral("Playing"));
      }
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      if (entry_id_ && outage_ == Outage::None) HandleBuffering();
      break;
    case MPV_EVENT_END_FILE:
      HandleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
      break;
    default:
      break;
  }
}

void MpvMediaEngine::HandleEndFile(const mpv_event_end_file& end) {
  // An END_FILE before the START_FILE of the open belongs to the media it replaced.
  if (awaiting_start_ || !entry_id_ || static_cast<std::uint64_t>(end.playlist_entry_id) != entry_id_) return;
  switch (end.reason) {
    case MPV_END_FILE_REASON_REDIRECT:  // a playlist: its first entry opens next
      awaiting_start_ = true;
      entry_id_ = 0;
      break;
    case MPV_END_FILE_REASON_ERROR:
      entry_id_ = 0;
      failure_pending_ = true;
      failure_library_error_ = QString::fromUtf8(mpv_error_string(end.error));
      break;
    case MPV_END_FILE_REASON_EOF:
      if (live_ || InOutage()) {
        // A live channel has no end. FFmpeg 5.1's HLS reader ends as soon as one playlist reload
        // fails; its HTTP reconnect options (stream-lavf-o=reconnect=1,reconnect_streamed=1,
        // reconnect_on_network_error=1) were tried, and retry the segment fetches but not that
        // reload, so the engine reopens the address itself, for every kind of live stream alike.
        entry_id_ = 0;
        failure_pending_ = true;
        failure_library_error_.clear();
        break;
      }
      StopMedia();  // plays once: the rest of an expanded playlist does not follow
      SetState(TWMPPlayState::MediaEnded, QStringLiteral("Media ended"));
      break;
    default:
      StopMedia();
      SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
      break;
  }
}

void MpvMediaEngine::HandleBuffering() {
  int paused_for_cache = 0;
  mpv_get_property(mpv_, "paused-for-cache", MPV_FORMAT_FLAG, &paused_for_cache);
  if (paused_for_cache) {
    const std::int64_t percent = IntProperty("cache-buffering-state");
    SetState(TWMPPlayState::Buffering, QStringLiteral("Buffering %1%").arg(percent < 0 ? 0 : percent));
  } else if (state_ == TWMPPlayState::Buffering) {
    SetState(TWMPPlayState::Playing, QStringLiteral("Playing"));
  }
}

}  // namespace

mpv_handle* StartPlayerCore(bool headless) {
  // libmpv refuses to start under a numeric locale other than "C"; QApplication sets the locale
  // from the environment.
  std::setlocale(LC_NUMERIC, "C");
  mpv_handle* core = mpv_create();
  if (!core) return nullptr;
  SetOption(core, "vo", headless ? "null" : "libmpv");
  if (headless) SetOption(core, "ao", "null");
  // The control's stored settings: nothing of the user's mpv set-up, no controls, keys or
  // on-screen texts of its own, plays once at volume 50. Addresses are never handed to an outside
  // downloader program, and a playlist from the network may not point at local files.
  SetOption(core, "hwdec", "no");
  SetOption(core, "config", "no");
  SetOption(core, "load-scripts", "no");
  SetOption(core, "ytdl", "no");
  SetOption(core, "load-unsafe-playlists", "no");
  SetOption(core, "osc", "no");
  SetOption(core, "osd-level", "0");
  SetOption(core, "input-default-bindings", "no");
  SetOption(core, "input-vo-keyboard", "no");
  SetOption(core, "terminal", "no");
  SetOption(core, "idle", "yes");
  SetOption(core, "keep-open", "no");
  SetOption(core, "loop-file", "no");
  SetOption(core, "volume", "50");
  SetOption(core, "mute", "no");
  SetOption(core, "speed", "1");
  SetOption(core, "network-timeout", "10");
  // What the demuxer keeps: by default up to 150 MiB ahead and 50 MiB already played, which a live
  // channel, never seeked back, fills at its bit rate for hours. A few MiB behind still serve the
  // short seeks of a track switch; ahead is more than a minute of any channel.
  SetOption(core, "demuxer-max-bytes", "16MiB");
  SetOption(core, "demuxer-max-back-bytes", "4MiB");
  // Each frame comes at its display time, for the paint that follows at once. By default libmpv
  // hands it over 50 ms early and its render call blocks the main thread until that time.
  SetOption(core, "video-timing-offset", "0");
  if (mpv_initialize(core) < 0) {
    mpv_terminate_destroy(core);
    return nullptr;
  }
  return core;
}

MediaEngine* CreateMpvMediaEngine(const MediaEngine::Setup& setup) {
  mpv_handle* core = StartPlayerCore(setup.headless);
  return core ? new MpvMediaEngine(core, setup) : nullptr;
}
