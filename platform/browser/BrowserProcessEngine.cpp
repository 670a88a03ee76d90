#include "platform/browser/BrowserProcessEngine.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPalette>
#include <QProcessEnvironment>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/modules/ModuleLoader.h"

namespace platform {
namespace {

namespace ch = browser_channel;

constexpr char kProgramName[] = "awc-browser-engine";
// The descriptor that the engine's process finds its end of the channel on.
constexpr int kChannelFdInEngine = 3;
// How long the engine's process may take to end once its channel closes, before it is killed.
constexpr int kEndWaitMs = 3000;
// How long a process whose channel has closed under it may take to end, so that its exit status
// tells why.
constexpr int kClosedChannelWaitMs = 1000;

QCborMap Message(const char* kind) { return {{QLatin1String(ch::kKind), QLatin1String(kind)}}; }

QCborMap Message(const char* kind, std::initializer_list<std::pair<const char*, QCborValue>> fields) {
  QCborMap message = Message(kind);
  for (const auto& [key, value] : fields) message.insert(QLatin1String(key), value);
  return message;
}

}  // namespace

QString BrowserEngineProgramPath() {
  const std::vector<std::string> candidates =
      platform::ProgramFileCandidates(kProgramName, AWC_BROWSER_ENGINE_PROGRAM);
  for (const std::string& path : candidates) {
    if (QFileInfo(QString::fromStdString(path)).isExecutable()) return QString::fromStdString(path);
  }
  throw std::runtime_error(std::string("The browser engine is missing: ") + kProgramName +
                           " is neither beside the program nor at " + AWC_BROWSER_ENGINE_PROGRAM);
}

BrowserProcessEngine::BrowserProcessEngine(QWidget* parent, const QString& program)
    : view_(new QWidget(parent)), embeds_(QGuiApplication::platformName() == QLatin1String("xcb")) {
  // Black until the engine's view arrives, as the pages are.
  QPalette black = view_->palette();
  black.setColor(QPalette::Window, Qt::black);
  view_->setPalette(black);
  view_->setAutoFillBackground(true);
  (new QVBoxLayout(view_))->setContentsMargins(0, 0, 0, 0);
  view_->installEventFilter(this);
  if (!embeds_ && QGuiApplication::platformName() != QLatin1String("offscreen")) {
    frames_ = new QLabel(view_);
    frames_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The view's size is the window's to give; the pictures follow it, never the other way round.
    frames_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    view_->layout()->addWidget(frames_);
  }

  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    delete view_;
    throw std::runtime_error(std::string("The browser engine could not be started: ") + std::strerror(errno));
  }
  const int engine_end = ends[1];
  const pid_t program_pid = ::getpid();
  process_.setProgram(program);
  process_.setArguments({QStringLiteral("--channel-fd"), QString::number(kChannelFdInEngine)});
  // The engine draws where this program can embed it (X11), else on no screen at all.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                     embeds_ ? QStringLiteral("xcb") : QStringLiteral("offscreen"));
  process_.setProcessEnvironment(environment);
  process_.setStandardInputFile(QProcess::nullDevice());
  process_.setProcessChannelMode(QProcess::ForwardedChannels);
  // Runs in the engine's process between fork and exec: only calls that are safe there.
  process_.setChildProcessModifier([engine_end, program_pid] {
    if (engine_end == kChannelFdInEngine) {
      ::fcntl(engine_end, F_SETFD, 0);
    } else {
      ::dup2(engine_end, kChannelFdInEngine);
    }
    // The engine ends with this program, also when this program is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != program_pid) ::_exit(1);
  });
  // Run on the main thread, from the event loop.
  QObject::connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) {
      Stop(QStringLiteral("The browser engine could not be started: ") + process_.errorString());
    }
  });
  QObject::connect(&process_, &QProcess::finished, this, [this](int exit_code, QProcess::ExitStatus status) {
    Stop(status == QProcess::CrashExit
             ? QStringLiteral("The browser engine has ended unexpectedly (it crashed)")
             : QStringLiteral("The browser engine has ended unexpectedly (exit code %1)").arg(exit_code));
  });
  process_.start();
  ::close(engine_end);
  channel_ = std::make_unique<BrowserChannel>(
      ends[0], [this](const QCborMap& message) { Handle(message); }, [this] { ChannelClosed(); });
  if (!embeds_) SendViewSize();
}

BrowserProcessEngine::~BrowserProcessEngine() {
  process_.disconnect(this);
  // Out of sight first: the view's window goes back to the screen's root when its container goes.
  if (embedded_) embedded_->hide();
  delete view_;
  channel_.reset();  // the engine ends when its channel closes
  if (process_.state() != QProcess::NotRunning && !process_.waitForFinished(kEndWaitMs)) {
    process_.kill();
    process_.waitForFinished(kEndWaitMs);
  }
}

void BrowserProcessEngine::NumberNextDocuments(int number) {
  Send(Message(ch::kNumberNextDocuments, {{ch::kNumber, number}}));
}

void BrowserProcessEngine::Navigate(const QUrl& url) {
  SendCall(Message(ch::kNavigate, {{ch::kUrl, url.toString()}}));
}

void BrowserProcessEngine::Reload() { SendCall(Message(ch::kReload)); }

void BrowserProcessEngine::SetContent(const QByteArray& content, const QString& mime_type) {
  SendCall(Message(ch::kSetContent, {{ch::kContent, content}, {ch::kMimeType, mime_type}}));
}

void BrowserProcessEngine::RunScript(const QString& code, ScriptDone done) {
  if (stopped_) {
    // No answer will come: the script answers nothing, from the event loop as answers do.
    QTimer::singleShot(0, this, [done = std::move(done)] { done({}); });
    return;
  }
  const qint64 request = ++request_count_;
  pending_.emplace(request, std::move(done));
  Send(Message(ch::kRunScript, {{ch::kRequest, request}, {ch::kCode, code}}));
}

void BrowserProcessEngine::SetPageValue(const QString& name, const QString& json_value) {
  Send(Message(ch::kSetPageValue, {{ch::kName, name}, {ch::kJsonValue, json_value}}));
}

void BrowserProcessEngine::ClipView(const QRegion& visible) {
  clip_ = visible;
  if (embedded_) embedded_->setMask(clip_);
}

void BrowserProcessEngine::Send(const QCborMap& message) {
  if (!stopped_) channel_->Send(message);
}

void BrowserProcessEngine::SendCall(const QCborMap& message) {
  if (stopped_) throw std::runtime_error(stopped_->toStdString());
  Send(message);
}

// Runs on the main thread, from the event loop, for each message of the engine.
void BrowserProcessEngine::Handle(const QCborMap& message) {
  const QString kind = message.value(QLatin1String(ch::kKind)).toString();
  if (kind == QLatin1String(ch::kScriptDone)) {
    const auto found = pending_.find(message.value(QLatin1String(ch::kRequest)).toInteger());
    if (found == pending_.end()) return;
    const ScriptDone done = std::move(found->second);
    pending_.erase(found);
    done(message.value(QLatin1String(ch::kValue)).toString());
  } else if (kind == QLatin1String(ch::kViewWindow)) {
    const auto window_id = static_cast<quint64>(message.value(QLatin1String(ch::kWindowId)).toInteger());
    if (embeds_ && window_id != 0 && !embedded_) Embed(window_id);
  } else if (kind == QLatin1String(ch::kFrame)) {
    if (frames_) ShowFrame(message);
  } else if (kind == QLatin1String(ch::kShown)) {
    // The engine mapped its window itself: it stays on screen only while the container is.
    if (embedded_ && container_) {
      embedded_->setVisible(true);
      embedded_->setVisible(container_->isVisible());
    }
  } else if (kind == QLatin1String(ch::kFailed)) {
    Stop(QStringLiteral("The browser engine could not be started: ") +
         message.value(QLatin1String(ch::kMessage)).toString());
  }
}

void BrowserProcessEngine::Embed(quint64 window_id) {
  embedded_ = QWindow::fromWinId(static_cast<WId>(window_id));
  if (!clip_.isEmpty()) embedded_->setMask(clip_);
  container_ = QWidget::createWindowContainer(embedded_, view_);
  view_->layout()->addWidget(container_);
  Send(Message(ch::kShow));
}

void BrowserProcessEngine::ChannelClosed() {
  // The process is ending, or has ended; its end (through the handlers above) says why.
  if (process_.state() != QProcess::NotRunning) process_.waitForFinished(kClosedChannelWaitMs);
  if (process_.state() != QProcess::NotRunning) process_.kill();
  Stop(QStringLiteral("The browser engine has ended unexpectedly (its channel closed)"));
}

void BrowserProcessEngine::Stop(const QString& reason) {
  if (stopped_) return;
  stopped_ = reason;
  // The answers still awaited never come: each answers nothing, from the event loop.
  for (auto& [request, done] : pending_) QTimer::singleShot(0, this, [done = std::move(done)] { done({}); });
  pending_.clear();
}

bool BrowserProcessEngine::eventFilter(QObject* watched, QEvent* event) {
  if (watched != view_ || embeds_) return false;
  if (event->type() == QEvent::Resize) SendViewSize();
  // Pictures are made only while someone can see them.
  if (frames_ && (event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
    Send(Message(ch::kSendFrames, {{ch::kOn, event->type() == QEvent::Show}}));
  }
  return false;
}

void BrowserProcessEngine::ShowFrame(const QCborMap& message) {
  const int width = static_cast<int>(message.value(QLatin1String(ch::kWidth)).toInteger());
  const int height = static_cast<int>(message.value(QLatin1String(ch::kHeight)).toInteger());
  const QByteArray rows = message.value(QLatin1String(ch::kContent)).toByteArray();
  if (width <= 0 || height <= 0 || rows.size() != qsizetype(width) * height * 4) return;
  QImage frame(reinterpret_cast<const uchar*>(rows.constData()), width, height, QImage::Format_RGB32);
  // The engine runs at this program's scale: its pictures have as many pixels as this screen's.
  QPixmap picture = QPixmap::fromImage(frame);
  picture.setDevicePixelRatio(view_->width() > 0 ? qreal(width) / view_->width() : 1);
  frames_->setPixmap(picture);
}

void BrowserProcessEngine::SendViewSize() {
  Send(Message(ch::kResize, {{ch::kWidth, view_->width()}, {ch::kHeight, view_->height()}}));
}

}  // namespace platform
