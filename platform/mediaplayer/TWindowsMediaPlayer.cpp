#include "platform/mediaplayer/TWindowsMediaPlayer.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "platform/mediaplayer/MediaEngine.h"
#include "platform/mediaplayer/MediaPlayerVersionCheck.h"
#include "platform/modules/BackgroundLoad.h"
#include "platform/modules/ModuleLoader.h"

namespace {

constexpr int kDefaultStallSeconds = 20;
constexpr int kDefaultGiveUpSeconds = 30;
constexpr int kDefaultSlowRetrySeconds = 15;
constexpr double kStoredVolume = 50;
// The probe answers within a fraction of a second; a machine under heavy load may take longer,
// but the window must not wait for it without end.
constexpr int kVersionWaitMs = 5000;
constexpr char kProbeFileName[] = "awc-media-probe";

// The platforms that have no screen to draw on.
bool IsHeadlessPlatform() {
  const QString platform = QGuiApplication::platformName();
  return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

std::vector<std::string> EngineModuleCandidates() {
  return platform::ProgramFileCandidates(kMediaEngineModuleFileName, AWC_MEDIA_ENGINE_MODULE);
}

// Null when the module cannot be loaded (the reason goes to standard error). Touches no Qt object,
// so it may run off the main thread.
CreateMediaEngineFunction* LoadEngineFactory(const std::vector<std::string>& candidates) {
  std::string failure;
  const auto module = platform::LoadModule(candidates, {kCreateMediaEngineSymbol}, failure);
  if (!module) {
    std::fprintf(stderr, "media player: no engine module: %s\n", failure.c_str());
    return nullptr;
  }
  return reinterpret_cast<CreateMediaEngineFunction*>(module->entry_points[0]);
}

// The one load of the engine module in this process. Loading the module and libmpv's libraries
// takes some 150 to 220 ms: on a thread of its own, so that the window goes on while it runs.
// Never destroyed: the loading thread may outlive main.
platform::BackgroundLoad<CreateMediaEngineFunction*>& TheEngineLoad() {
  static auto* load = new platform::BackgroundLoad<CreateMediaEngineFunction*>(
      [candidates = EngineModuleCandidates()] { return LoadEngineFactory(candidates); });
  return *load;
}

// Waits for the load, starting it if nobody has.
CreateMediaEngineFunction* EngineFactory() { return TheEngineLoad().Get(); }

}  // namespace

struct TWindowsMediaPlayer::Impl {
  MediaPlayerVersionCheck version_check{
      platform::ProgramFileCandidates(kProbeFileName, AWC_MEDIA_PROBE_PROGRAM), EngineModuleCandidates()};
  std::unique_ptr<MediaEngine> engine;  // from the first open on
  bool headless = true;
  QString url;
  // The video area within the control, once fitted; until then the whole control.
  QRect video_rect;
  bool video_rect_set = false;
  int stall_seconds = kDefaultStallSeconds;
  int give_up_seconds = kDefaultGiveUpSeconds;
  int slow_retry_seconds = kDefaultSlowRetrySeconds;
  double volume = kStoredVolume;
};

TWindowsMediaPlayer::TWindowsMediaPlayer(QWidget* parent) : QWidget(parent), impl_(std::make_unique<Impl>()) {
  setContextMenuPolicy(Qt::NoContextMenu);
  setAutoFillBackground(true);
  QPalette black = palette();
  black.setColor(QPalette::Window, Qt::black);
  setPalette(black);
  impl_->headless = IsHeadlessPlatform();
  // Not before: the probe is a process of its own, and starting it costs the window's first show
  // a little time.
  QTimer::singleShot(0, this, [this] { impl_->version_check.Start(); });
}

TWindowsMediaPlayer::~TWindowsMediaPlayer() {
  // The engine's video surface is a child of this control: it must go while the control is whole.
  impl_->engine.reset();
}

QString TWindowsMediaPlayer::versionInfo() const { return impl_->version_check.Answer(kVersionWaitMs); }

void TWindowsMediaPlayer::PreloadEngine() { TheEngineLoad().Start(); }

QString TWindowsMediaPlayer::URL() const { return impl_->url; }

void TWindowsMediaPlayer::setURL(const QString& url) {
  if (url.isEmpty()) {
    impl_->url = url;
    controls_.stop();
    return;
  }
  if (!impl_->engine) {
    CreateMediaEngineFunction* create_engine = EngineFactory();
    MediaEngine::Setup setup;
    setup.control = this;
    setup.headless = impl_->headless;
    setup.stall_seconds = impl_->stall_seconds;
    setup.give_up_seconds = impl_->give_up_seconds;
    setup.slow_retry_seconds = impl_->slow_retry_seconds;
    setup.volume = impl_->volume;
    setup.video_area = videoRect();
    setup.hooks.play_state_changed = [this](TWMPPlayState state) {
      emit OnPlayStateChange(static_cast<int>(state));
    };
    setup.hooks.error_queued = [this] { emit OnError(); };
    impl_->engine.reset(create_engine ? create_engine(setup) : nullptr);
    if (!impl_->engine) throw std::runtime_error("The media player could not start.");
  }
  impl_->url = url;
  impl_->engine->Open(url);
}

TWMPControls* TWindowsMediaPlayer::controls() { return &controls_; }

QString TWindowsMediaPlayer::status() const { return impl_->engine ? impl_->engine->Status() : QString(); }

TWMPPlayState TWindowsMediaPlayer::playState() const {
  return impl_->engine ? impl_->engine->PlayState() : TWMPPlayState::Undefined;
}

TWMPError* TWindowsMediaPlayer::Error() { return &error_; }

void TWindowsMediaPlayer::SetObjectRects(const QRect& position, const QRect& clip) {
  impl_->video_rect_set = true;
  impl_->video_rect = position.intersected(clip).translated(-pos());
  if (impl_->engine) impl_->engine->FitVideo(impl_->video_rect);
}

QRect TWindowsMediaPlayer::videoRect() const { return impl_->video_rect_set ? impl_->video_rect : rect(); }

int TWindowsMediaPlayer::imageSourceWidth() const { return impl_->engine ? impl_->engine->VideoWidth() : 0; }

int TWindowsMediaPlayer::framesShown() const { return impl_->engine ? impl_->engine->FramesShown() : 0; }

bool TWindowsMediaPlayer::hasVideoOutput() const {
  return impl_->engine ? impl_->engine->HasVideoOutput() : !impl_->headless;
}

void TWindowsMediaPlayer::setStallTimeout(int seconds) {
  impl_->stall_seconds = seconds;
  if (impl_->engine) impl_->engine->SetStallTimeout(seconds);
}

void TWindowsMediaPlayer::setLiveReconnect(int give_up_seconds, int slow_retry_seconds) {
  impl_->give_up_seconds = give_up_seconds;
  impl_->slow_retry_seconds = slow_retry_seconds;
  if (impl_->engine) impl_->engine->SetLiveReconnect(give_up_seconds, slow_retry_seconds);
}

void TWindowsMediaPlayer::setOutputVolume(int percent) {
  // libmpv turns its volume v into the gain (v / 100)^3, so the stored 50 is a gain of 1/8; the
  // output volume multiplies that gain, as it does the radio's.
  const double gain = std::clamp(percent, 0, 100) / 100.0;
  impl_->volume = kStoredVolume * std::cbrt(gain);
  if (impl_->engine) impl_->engine->SetVolume(impl_->volume);
}

double TWindowsMediaPlayer::volume() const { return impl_->engine ? impl_->engine->Volume() : impl_->volume; }

void TWindowsMediaPlayer::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (impl_->engine && !impl_->video_rect_set) impl_->engine->FitVideo(rect());
}

void TWMPControls::play() {
  TWindowsMediaPlayer::Impl& impl = *player_.impl_;
  if (!impl.engine || impl.url.isEmpty()) return;
  impl.engine->Replay();
}

void TWMPControls::stop() {
  if (MediaEngine* engine = player_.impl_->engine.get()) engine->Stop();
}

double TWMPControls::currentPosition() const {
  const MediaEngine* engine = player_.impl_->engine.get();
  return engine ? engine->Position() : 0;
}

int TWMPError::errorCount() const {
  const MediaEngine* engine = player_.impl_->engine.get();
  return engine ? static_cast<int>(engine->Errors().size()) : 0;
}

TWMPErrorItem TWMPError::Item(int index) const {
  const MediaEngine* engine = player_.impl_->engine.get();
  if (!engine || index < 0 || index >= static_cast<int>(engine->Errors().size()))
    throw std::out_of_range("No error item " + std::to_string(index));
  return TWMPErrorItem{engine->Errors()[static_cast<std::size_t>(index)]};
}
