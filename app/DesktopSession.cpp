#include "app/DesktopSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "app/MprisAdaptors.h"
#include "app/SongNotifier.h"
#include "app/Unit1.h"

namespace {

constexpr int kRaiseTimeoutMs = 5000;

}  // namespace

InstanceClaim ClaimInstance() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return InstanceClaim::NoBus;
  }
  const QString name = QString::fromLatin1(kMprisServiceName);
  const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> claim = bus.interface()->registerService(
      name, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
  if (!claim.isValid()) {
    // A bus that refuses the request leaves nothing to share the name with.
    return InstanceClaim::NoBus;
  }
  if (claim.value() == QDBusConnectionInterface::ServiceRegistered) {
    return InstanceClaim::Owned;
  }
  // The running copy may still be starting and not answer yet; it shows its window anyway then.
  bus.call(QDBusMessage::createMethodCall(name, QStringLiteral("/org/mpris/MediaPlayer2"),
                                          QStringLiteral("org.mpris.MediaPlayer2"), QStringLiteral("Raise")),
           QDBus::Block, kRaiseTimeoutMs);
  return InstanceClaim::OtherRaised;
}

TDesktopSession::TDesktopSession(TForm1& form) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    return;
  }
  new TMprisRootAdaptor(this, form);
  new TMprisPlayerAdaptor(this, form);
  bus.registerObject(QStringLiteral("/org/mpris/MediaPlayer2"), this);
  new TSongNotifier(form, *form.NowPlaying, this);
}
