#include "app/SongNotifier.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include "app/NowPlaying.h"
#include "awc_build_config.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage NotificationCall(const QString& method) {
  return QDBusMessage::createMethodCall(kService, kPath, kService, method);
}

}  // namespace

TSongNotifier::TSongNotifier(QWidget& window, const TNowPlaying& playing, QObject* parent)
    : QObject(parent), window_(window), playing_(playing) {
  // Main thread, from the window's handlers.
  connect(&playing_, &TNowPlaying::Changed, this, [this] { PlayingChanged(); });
}

void TSongNotifier::PlayingChanged() {
  const bool news = playing_.PlayingSource() == TNowPlaying::Source::Radio && !playing_.Title().isEmpty() &&
                    (playing_.Title() != last_title_ || playing_.Track() != last_track_);
  last_title_ = playing_.Title();
  last_track_ = playing_.Track();
  if (news && (window_.isHidden() || window_.isMinimized())) {
    pending_summary_ = playing_.Name();
    pending_body_ = playing_.Title();
    pending_image_ = playing_.LogoUrl();
    has_pending_ = true;
    SendPending();
  }
}

void TSongNotifier::SendPending() {
  if (call_in_flight_ || !has_pending_) {
    return;
  }
  if (markup_ == Markup::Unknown) {
    AskCapabilities();
    return;
  }
  has_pending_ = false;
  // A title is the station's text, not ours: where the service reads markup, it must not.
  const QString body = markup_ == Markup::Yes ? pending_body_.toHtmlEscaped() : pending_body_;
  const QString app_id = QString::fromLatin1(awc::build::kAppId);
  QVariantMap hints{{QStringLiteral("desktop-entry"), app_id}};
  // The logo is the notification's picture; the program's icon stays its app_icon, which names
  // the sender, as the notification protocol means it.
  if (!pending_image_.isEmpty()) {
    hints.insert(QStringLiteral("image-path"), pending_image_);
  }
  QDBusMessage call = NotificationCall(QStringLiteral("Notify"));
  call << QStringLiteral("AirwaveConsole") << notification_id_ << app_id << pending_summary_ << body
       << QStringList() << hints << -1;
  call_in_flight_ = true;
  auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
  // Main thread: a pending call's watcher reports through the event loop.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
    pending->deleteLater();
    const QDBusPendingReply<uint> reply = *pending;
    if (!reply.isError()) {
      notification_id_ = reply.value();
    }
    call_in_flight_ = false;
    SendPending();
  });
}

void TSongNotifier::AskCapabilities() {
  // has_pending_ stays set during the question, so the answer's handler sends whichever title is
  // latest by then.
  call_in_flight_ = true;
  auto* watcher = new QDBusPendingCallWatcher(
      QDBusConnection::sessionBus().asyncCall(NotificationCall(QStringLiteral("GetCapabilities"))), this);
  // Main thread.
  connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* pending) {
    pending->deleteLater();
    call_in_flight_ = false;
    const QDBusPendingReply<QStringList> reply = *pending;
    if (reply.isError()) {
      // No notification service runs: this title goes unnoticed, the next one asks again.
      has_pending_ = false;
      return;
    }
    markup_ = reply.value().contains(QStringLiteral("body-markup")) ? Markup::Yes : Markup::No;
    SendPending();
  });
}
