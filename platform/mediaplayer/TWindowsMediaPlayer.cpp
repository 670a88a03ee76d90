#include "platform/mediaplayer/TWindowsMediaPlayer.h"

#include <mpv/client.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <clocale>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "platform/mediaplayer/MediaErrorText.h"
#include "platform/mediaplayer/MediaPlayerVersion.h"
#include "platform/mediaplayer/MpvVideoSurface.h"

namespace {

constexpr int kDefaultStallSeconds = 20;
constexpr double kStoredVolume = 50;
constexpr int kWatchdogTickMs = 500;
constexpr int kMaxLogLines = 64;

bool IsActive(TWMPPlayState state) {
  return state == TWMPPlayState::Transitioning || state == TWMPPlayState::Buffering ||
         state == TWMPPlayState::Playing;
}

// The platforms that have no screen to draw on.
bool IsHeadlessPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

}  // namespace

struct TWindowsMediaPlayer::Impl {
  explicit Impl(TWindowsMediaPlayer& control) : owner(control) {}

  TWindowsMediaPlayer& owner;
  mpv_handle* mpv = nullptr;
  bool core_started = false;
  bool headless = true;
  MpvVideoSurface* surface = nullptr;  // its widget is a child of owner; absent when headless
  // The video area within the control, once fitted; until then the whole control.
  QRect video_rect;
  bool video_rect_set = false;

  QString url;
  TWMPPlayState state = TWMPPlayState::Undefined;
  QString status;
  std::vector<QString> errors;

  // The media being opened or played: libmpv's playlist entry once its START_FILE has come.
  bool awaiting_start = false;
  bool load_waits_for_surface = false;
  std::uint64_t entry_id = 0;
  QStringList log_lines;
  bool failure_pending = false;
  QString failure_library_error;

  QTimer watchdog;
  QElapsedTimer since_progress;
  double last_position = -1;
  std::int64_t last_buffering = -1;
  int stall_seconds = kDefaultStallSeconds;

  std::atomic<bool> drain_queued{false};

  void Start();
  void SetOption(const char* name, const char* value) { mpv_set_option_string(mpv, name, value); }
  // Runs a libmpv command; throws std::runtime_error with libmpv's reason when it fails.
  void Command(std::initializer_list<const char*> words);
  void Load();
  void IssueLoad();
  // Returns libmpv's result of the stop command, so that only a caller's stop() raises it.
  int StopMedia();
  void Fail(const QString& description);
  void SetState(TWMPPlayState new_state, const QString& text);
  void MarkProgress();
  void CheckForStall();
  double DoubleProperty(const char* name) const;
  std::int64_t IntProperty(const char* name) const;

  void QueueDrain();
  void DrainEvents();
  void HandleEvent(const mpv_event& event);
  void HandleEndFile(const mpv_event_end_file& end);
  void HandleBuffering();
};

void TWindowsMediaPlayer::Impl::Start() {
  // libmpv refuses to start under a numeric locale other than "C"; QApplication has just set
  // the locale from the environment.
  std::setlocale(LC_NUMERIC, "C");
  mpv = mpv_create();
  if (!mpv) return;
  headless = IsHeadlessPlatform();
  SetOption("vo", headless ? "null" : "libmpv");
  if (headless) SetOption("ao", "null");
  // The control's stored settings: nothing of the user's mpv set-up, no controls, keys or
  // on-screen texts of its own, plays once at volume 50. Addresses are never handed to an outside
  // downloader program, and a playlist from the network may not point at local files.
  SetOption("hwdec", "no");
  SetOption("config", "no");
  SetOption("load-scripts", "no");
  SetOption("ytdl", "no");
  SetOption("load-unsafe-playlists", "no");
  SetOption("osc", "no");
  SetOption("osd-level", "0");
  SetOption("input-default-bindings", "no");
  SetOption("input-vo-keyboard", "no");
  SetOption("terminal", "no");
  SetOption("idle", "yes");
  SetOption("keep-open", "no");
  SetOption("loop-file", "no");
  SetOption("volume", "50");
  SetOption("mute", "no");
  SetOption("speed", "1");
  SetOption("network-timeout", "10");
  // Each frame comes at its display time, for the paint that follows at once. By default libmpv
  // hands it over 50 ms early and its render call blocks the main thread until that time.
  SetOption("video-timing-offset", "0");
  if (mpv_initialize(mpv) < 0) {
    mpv_terminate_destroy(mpv);
    mpv = nullptr;
    return;
  }
  core_started = true;
  mpv_request_log_messages(mpv, "warn");
  mpv_observe_property(mpv, 0, "paused-for-cache", MPV_FORMAT_FLAG);
  mpv_observe_property(mpv, 0, "cache-buffering-state", MPV_FORMAT_INT64);
  // Runs on a libmpv thread: it must not block nor call libmpv, so it only queues the draining
  // of the event queue to the main thread.
  mpv_set_wakeup_callback(
      mpv, [](void* impl) { static_cast<Impl*>(impl)->QueueDrain(); }, this);
}

void TWindowsMediaPlayer::Impl::Command(std::initializer_list<const char*> words) {
  std::vector<const char*> args(words);
  args.push_back(nullptr);
  const int result = mpv_command(mpv, args.data());
  if (result < 0) {
    throw std::runtime_error(std::string("The media player refused the command ") + args[0] + ": " +
                             mpv_error_string(result));
  }
}

void TWindowsMediaPlayer::Impl::Load() {
  errors.clear();
  log_lines.clear();
  failure_pending = false;
  if (surface) surface->setShowingVideo(true);
  if (surface && !surface->isReady()) {
    // The renderer comes with the surface's first show; until then the open waits.
    load_waits_for_surface = true;
    SetState(TWMPPlayState::Transitioning, QStringLiteral("Opening..."));
    return;
  }
  IssueLoad();
}

void TWindowsMediaPlayer::Impl::IssueLoad() {
  load_waits_for_surface = false;
  const QByteArray address = url.toUtf8();
  Command({"loadfile", address.constData(), "replace"});
  awaiting_start = true;
  entry_id = 0;
  MarkProgress();
  watchdog.start();
  SetState(TWMPPlayState::Transitioning, QStringLiteral("Opening..."));
}

int TWindowsMediaPlayer::Impl::StopMedia() {
  awaiting_start = false;
  load_waits_for_surface = false;
  failure_pending = false;
  entry_id = 0;
  watchdog.stop();
  if (surface) surface->setShowingVideo(false);
  const char* stop[] = {"stop", nullptr};
  return mpv_command(mpv, stop);
}

void TWindowsMediaPlayer::Impl::Fail(const QString& description) {
  StopMedia();
  SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
  errors.push_back(description);
  emit owner.OnError();
}

void TWindowsMediaPlayer::Impl::SetState(TWMPPlayState new_state, const QString& text) {
  if (new_state == state && text == status) return;
  state = new_state;
  status = text;
  emit owner.OnPlayStateChange(static_cast<int>(new_state));
}

void TWindowsMediaPlayer::Impl::MarkProgress() { since_progress.start(); }

// A stream can stall without any event: a live playlist whose producer died keeps libmpv
// buffering forever. Progress is the play position or the buffer fill moving.
void TWindowsMediaPlayer::Impl::CheckForStall() {
  const double position = DoubleProperty("time-pos");
  const std::int64_t buffering = IntProperty("cache-buffering-state");
  if (position != last_position || buffering != last_buffering) {
    last_position = position;
    last_buffering = buffering;
    MarkProgress();
    return;
  }
  if (since_progress.elapsed() >= stall_seconds * 1000LL) Fail(DescribeStalledStream(stall_seconds));
}

double TWindowsMediaPlayer::Impl::DoubleProperty(const char* name) const {
  double value = 0;
  return mpv && mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &value) >= 0 ? value : -1;
}

std::int64_t TWindowsMediaPlayer::Impl::IntProperty(const char* name) const {
  std::int64_t value = 0;
  return mpv && mpv_get_property(mpv, name, MPV_FORMAT_INT64, &value) >= 0 ? value : -1;
}

// Any thread (libmpv's). Coalesces wakeups: one drain is queued at a time.
void TWindowsMediaPlayer::Impl::QueueDrain() {
  if (drain_queued.exchange(true)) return;
  QMetaObject::invokeMethod(
      &owner, [this] { DrainEvents(); }, Qt::QueuedConnection);
}

// Main thread.
void TWindowsMediaPlayer::Impl::DrainEvents() {
  drain_queued = false;
  while (mpv) {
    const mpv_event* event = mpv_wait_event(mpv, 0);
    if (event->event_id == MPV_EVENT_NONE) break;
    HandleEvent(*event);
  }
  // libmpv hands out the log lines that name the cause after the END_FILE they explain, in the
  // same drain.
  if (failure_pending) {
    failure_pending = false;
    Fail(DescribeOpenFailure(log_lines, failure_library_error));
  }
}

void TWindowsMediaPlayer::Impl::HandleEvent(const mpv_event& event) {
  switch (event.event_id) {
    case MPV_EVENT_LOG_MESSAGE: {
      const auto* message = static_cast<const mpv_event_log_message*>(event.data);
      if (log_lines.size() >= kMaxLogLines) log_lines.removeFirst();
      log_lines.append(QString::fromUtf8(message->prefix) + QStringLiteral(": ") +
                       QString::fromUtf8(message->text).trimmed());
      break;
    }
    case MPV_EVENT_START_FILE:
      if (awaiting_start) {
        awaiting_start = false;
        entry_id = static_cast<std::uint64_t>(
            static_cast<const mpv_event_start_file*>(event.data)->playlist_entry_id);
        MarkProgress();
      }
      break;
    case MPV_EVENT_FILE_LOADED:
      if (entry_id) MarkProgress();
      break;
    case MPV_EVENT_PLAYBACK_RESTART:
      if (entry_id) {
        MarkProgress();
        SetState(TWMPPlayState::Playing, QStringLiteral("Playing"));
      }
      break;
    case MPV_EVENT_PROPERTY_CHANGE:
      if (entry_id) HandleBuffering();
      break;
    case MPV_EVENT_END_FILE:
      HandleEndFile(*static_cast<const mpv_event_end_file*>(event.data));
      break;
    default:
      break;
  }
}

void TWindowsMediaPlayer::Impl::HandleEndFile(const mpv_event_end_file& end) {
  // An END_FILE before the START_FILE of the open belongs to the media it replaced.
  if (awaiting_start || !entry_id || static_cast<std::uint64_t>(end.playlist_entry_id) != entry_id) return;
  switch (end.reason) {
    case MPV_END_FILE_REASON_REDIRECT:  // a playlist: its first entry opens next
      awaiting_start = true;
      entry_id = 0;
      break;
    case MPV_END_FILE_REASON_ERROR:
      entry_id = 0;
      failure_pending = true;
      failure_library_error = QString::fromUtf8(mpv_error_string(end.error));
      break;
    case MPV_END_FILE_REASON_EOF:
      StopMedia();  // plays once: the rest of an expanded playlist does not follow
      SetState(TWMPPlayState::MediaEnded, QStringLiteral("Media ended"));
      break;
    default:
      StopMedia();
      SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
      break;
  }
}

void TWindowsMediaPlayer::Impl::HandleBuffering() {
  int paused_for_cache = 0;
  mpv_get_property(mpv, "paused-for-cache", MPV_FORMAT_FLAG, &paused_for_cache);
  if (paused_for_cache) {
    const std::int64_t percent = IntProperty("cache-buffering-state");
    SetState(TWMPPlayState::Buffering, QStringLiteral("Buffering %1%").arg(percent < 0 ? 0 : percent));
  } else if (state == TWMPPlayState::Buffering) {
    SetState(TWMPPlayState::Playing, QStringLiteral("Playing"));
  }
}

TWindowsMediaPlayer::TWindowsMediaPlayer(QWidget* parent)
    : QWidget(parent), impl_(std::make_unique<Impl>(*this)) {
  setContextMenuPolicy(Qt::NoContextMenu);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  impl_->Start();
  impl_->watchdog.setInterval(kWatchdogTickMs);
  connect(&impl_->watchdog, &QTimer::timeout, this, [this] { impl_->CheckForStall(); });
  if (impl_->core_started && !impl_->headless) {
    // Main thread, from the surface's first show (for the GL surface, inside its first paint,
    // where nothing may throw: a refused open becomes the media's error instead).
    impl_->surface = CreateMpvVideoSurface(impl_->mpv, this, [this](bool failed) {
      if (!impl_->load_waits_for_surface) return;
      if (failed) {
        impl_->Fail(QStringLiteral("The video output could not start."));
        return;
      }
      try {
        impl_->IssueLoad();
      } catch (const std::runtime_error& refused) {
        impl_->Fail(QString::fromUtf8(refused.what()));
      }
    });
    impl_->surface->widget().setGeometry(rect());
  }
}

TWindowsMediaPlayer::~TWindowsMediaPlayer() {
  // The renderer must be gone before the player core.
  delete impl_->surface;
  if (impl_->mpv) {
    mpv_set_wakeup_callback(impl_->mpv, nullptr, nullptr);
    mpv_terminate_destroy(impl_->mpv);
  }
}

QString TWindowsMediaPlayer::versionInfo() const {
  return MediaPlayerVersionInfo(impl_->core_started, mpv_client_api_version());
}

QString TWindowsMediaPlayer::URL() const { return impl_->url; }

void TWindowsMediaPlayer::setURL(const QString& url) {
  if (!impl_->mpv) throw std::runtime_error("The media player could not start.");
  impl_->url = url;
  if (url.isEmpty()) {
    controls_.stop();
    return;
  }
  impl_->Load();
}

TWMPControls* TWindowsMediaPlayer::controls() { return &controls_; }

QString TWindowsMediaPlayer::status() const { return impl_->status; }

TWMPPlayState TWindowsMediaPlayer::playState() const { return impl_->state; }

TWMPError* TWindowsMediaPlayer::Error() { return &error_; }

void TWindowsMediaPlayer::SetObjectRects(const QRect& position, const QRect& clip) {
  impl_->video_rect_set = true;
  impl_->video_rect = position.intersected(clip).translated(-pos());
  if (impl_->surface) impl_->surface->widget().setGeometry(impl_->video_rect);
}

QRect TWindowsMediaPlayer::videoRect() const { return impl_->video_rect_set ? impl_->video_rect : rect(); }

int TWindowsMediaPlayer::framesShown() const {
  if (impl_->surface) return impl_->surface->framesShown();
  if (!impl_->entry_id) return 0;
  const std::int64_t frame = impl_->IntProperty("estimated-frame-number");
  return frame < 0 ? 0 : static_cast<int>(frame);
}

bool TWindowsMediaPlayer::hasVideoOutput() const { return impl_->surface != nullptr; }

void TWindowsMediaPlayer::setStallTimeout(int seconds) { impl_->stall_seconds = seconds; }

void TWindowsMediaPlayer::setOutputVolume(int percent) {
  if (!impl_->mpv) return;
  // libmpv turns its volume v into the gain (v / 100)^3, so the stored 50 is a gain of 1/8; the
  // output volume multiplies that gain, as it does the radio's.
  const double gain = std::clamp(percent, 0, 100) / 100.0;
  double level = kStoredVolume * std::cbrt(gain);
  mpv_set_property(impl_->mpv, "volume", MPV_FORMAT_DOUBLE, &level);
}

double TWindowsMediaPlayer::volume() const { return impl_->mpv ? impl_->DoubleProperty("volume") : 0; }

void TWindowsMediaPlayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (impl_->surface && !impl_->video_rect_set) impl_->surface->widget().setGeometry(rect());
}

void TWMPControls::play() {
  TWindowsMediaPlayer::Impl& impl = *player_.impl_;
  if (!impl.mpv || impl.url.isEmpty() || IsActive(impl.state)) return;
  impl.Load();
}

void TWMPControls::stop() {
  TWindowsMediaPlayer::Impl& impl = *player_.impl_;
  if (!impl.mpv || !IsActive(impl.state)) return;
  const int result = impl.StopMedia();
  impl.SetState(TWMPPlayState::Stopped, QStringLiteral("Stopped"));
  if (result < 0)
    throw std::runtime_error(std::string("The media player could not stop: ") + mpv_error_string(result));
}

double TWMPControls::currentPosition() const {
  const double position = player_.impl_->DoubleProperty("time-pos");
  return position < 0 ? 0 : position;
}

int TWMPError::errorCount() const { return static_cast<int>(player_.impl_->errors.size()); }

TWMPErrorItem TWMPError::Item(int index) const {
  const auto& errors = player_.impl_->errors;
  if (index < 0 || index >= static_cast<int>(errors.size()))
    throw std::out_of_range("No error item " + std::to_string(index));
  return TWMPErrorItem{errors[static_cast<std::size_t>(index)]};
}
