/*
 * Claims the notification name on the session bus over a connection of its own, so that
 * notifications sent through the bus arrive as slot calls. Notify appends what it gets to a list
 * and answers with an id, while the other slots give fixed answers or do nothing. The constructor
 * opens the connection, so the bus a test wants must be reachable before the object is built.
 */
#include "tests/desktop/FakeNotificationServer.h"

#include <QDBusConnectionInterface>

namespace desktoptest {

namespace {

const QString kConnectionName = QStringLiteral("fake-notification-server");

}  // namespace

FakeNotificationServer::FakeNotificationServer(bool bodyMarkup)
    : connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)),
      bodyMarkup_(bodyMarkup) {
  connection_.registerService(QStringLiteral("org.freedesktop.Notifications"));
  connection_.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                             QDBusConnection::ExportAllSlots);
}

FakeNotificationServer::~FakeNotificationServer() {
  // disconnectFromBus drops only the connection's name while connection_ still refers to it, so
  // the object and the service name are withdrawn explicitly first.
  connection_.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  connection_.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
  QDBusConnection::disconnectFromBus(kConnectionName);
}

QStringList FakeNotificationServer::GetCapabilities() const {
  return bodyMarkup_ ? QStringList{QStringLiteral("body"), QStringLiteral("body-markup")}
                     : QStringList{QStringLiteral("body")};
}

uint FakeNotificationServer::Notify(const QString& appName, uint replacesId, const QString& appIcon,
                                    const QString& summary, const QString& body, const QStringList&,
                                    const QVariantMap& hints, int) {
  // A nonzero replacesId is echoed and uses up no number: a first call with 0 gets 100, replacing
  // 100 answers 100 again, and the next new one gets 101.
  const uint id = replacesId != 0 ? replacesId : nextId_++;
  received_.push_back({appName, replacesId, appIcon, summary, body, hints, id});
  return id;
}

void FakeNotificationServer::CloseNotification(uint) const {}

QString FakeNotificationServer::GetServerInformation(QString& vendor, QString& version,
                                                     QString& specVersion) const {
  // Qt D-Bus sends non-const reference parameters as further reply values after the returned one.
  vendor = QStringLiteral("tests");
  version = QStringLiteral("1");
  specVersion = QStringLiteral("1.2");
  return QStringLiteral("fake");
}

}  // namespace desktoptest
