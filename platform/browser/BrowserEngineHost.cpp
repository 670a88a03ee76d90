#include "platform/browser/BrowserEngineHost.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>
#include <exception>

namespace platform {
namespace {

namespace ch = browser_channel;

// How long the reason for a failed start may take to leave before the process ends.
constexpr int kFailureFlushMs = 2000;
// The pace of the view's pictures for a program that cannot embed the view: a movie's 25 a second.
constexpr int kFrameIntervalMs = 40;

QString Text(const QCborMap& message, const char* key) {
  return message.value(QLatin1String(key)).toString();
}

}  // namespace

BrowserEngineHost::BrowserEngineHost(int channel_fd, const EngineMaker& make_engine)
    : channel_(
          channel_fd, [this](const QCborMap& message) { Handle(message); },
          // The program has gone, or ended the engine: so does this process.
          [] { QCoreApplication::quit(); }) {
  // Runs on the main thread, from the event loop.
  QObject::connect(&frame_timer_, &QTimer::timeout, [this] { SendFrame(); });
  try {
    engine_ = make_engine();
  } catch (const std::exception& error) {
    channel_.Send({{QLatin1String(ch::kKind), QLatin1String(ch::kFailed)},
                   {QLatin1String(ch::kMessage), QString::fromLocal8Bit(error.what())}});
    channel_.Flush(kFailureFlushMs);
    return;
  }
  OfferView();
}

// On X11 the program embeds the view's window in its own, so the view is made a native window
// now and shows only once it has its place there. Elsewhere nothing is embedded: the view shows
// here at once (on a window-less platform) so that its pages run as they would on screen.
void BrowserEngineHost::OfferView() {
  QWidget* view = engine_->View();
  view->setAttribute(Qt::WA_ShowWithoutActivating);
  view->setWindowTitle(QStringLiteral("awc-browser-engine"));
  quint64 window_id = 0;
  if (QGuiApplication::platformName() == QLatin1String("xcb")) {
    window_id = view->winId();
  } else {
    view->show();
  }
  channel_.Send({{QLatin1String(ch::kKind), QLatin1String(ch::kViewWindow)},
                 {QLatin1String(ch::kWindowId), static_cast<qint64>(window_id)}});
}

// Runs on the main thread, from the event loop, for each message of the program.
void BrowserEngineHost::Handle(const QCborMap& message) {
  if (!engine_) return;
  const QString kind = Text(message, ch::kKind);
  if (kind == QLatin1String(ch::kNumberNextDocuments)) {
    engine_->NumberNextDocuments(static_cast<int>(message.value(QLatin1String(ch::kNumber)).toInteger()));
  } else if (kind == QLatin1String(ch::kNavigate)) {
    engine_->Navigate(QUrl(Text(message, ch::kUrl)));
  } else if (kind == QLatin1String(ch::kReload)) {
    engine_->Reload();
  } else if (kind == QLatin1String(ch::kSetContent)) {
    engine_->SetContent(message.value(QLatin1String(ch::kContent)).toByteArray(),
                        Text(message, ch::kMimeType));
  } else if (kind == QLatin1String(ch::kRunScript)) {
    const qint64 request = message.value(QLatin1String(ch::kRequest)).toInteger();
    // Runs on the main thread when the page answers, or while the page goes.
    engine_->RunScript(Text(message, ch::kCode), [this, request](const QString& value) {
      channel_.Send({{QLatin1String(ch::kKind), QLatin1String(ch::kScriptDone)},
                     {QLatin1String(ch::kRequest), request},
                     {QLatin1String(ch::kValue), value}});
    });
  } else if (kind == QLatin1String(ch::kSetPageValue)) {
    engine_->SetPageValue(Text(message, ch::kName), Text(message, ch::kJsonValue));
  } else if (kind == QLatin1String(ch::kResize)) {
    engine_->View()->resize(static_cast<int>(message.value(QLatin1String(ch::kWidth)).toInteger()),
                            static_cast<int>(message.value(QLatin1String(ch::kHeight)).toInteger()));
  } else if (kind == QLatin1String(ch::kSendFrames)) {
    last_frame_ = QImage();
    if (message.value(QLatin1String(ch::kOn)).toBool()) {
      frame_timer_.start(kFrameIntervalMs);
      SendFrame();
    } else {
      frame_timer_.stop();
    }
  } else if (kind == QLatin1String(ch::kShow)) {
    engine_->View()->show();
    channel_.Send({{QLatin1String(ch::kKind), QLatin1String(ch::kShown)}});
  }
}

// A picture is sent only when it differs from the last one: a still page costs one.
void BrowserEngineHost::SendFrame() {
  const QImage frame = engine_->View()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  if (frame == last_frame_) return;
  last_frame_ = frame;
  channel_.Send({{QLatin1String(ch::kKind), QLatin1String(ch::kFrame)},
                 {QLatin1String(ch::kWidth), frame.width()},
                 {QLatin1String(ch::kHeight), frame.height()},
                 {QLatin1String(ch::kContent),
                  QByteArray(reinterpret_cast<const char*>(frame.constBits()), frame.sizeInBytes())}});
}

}  // namespace platform
