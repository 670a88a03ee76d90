// A desktop notification service of the test's own: it answers on the session bus as
// org.freedesktop.Notifications and records every notification it is sent.
#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

namespace desktoptest {

struct ReceivedNotification {
  QString appName;
  uint replacesId;
  QString appIcon;
  QString summary;
  QString body;
  QVariantMap hints;
  uint id;  // the id this service answered with
};

class FakeNotificationServer : public QObject {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
 public:
  // Takes the service's name on a connection of its own; bodyMarkup says whether it reads markup.
  explicit FakeNotificationServer(bool bodyMarkup = true);
  ~FakeNotificationServer() override;

  const std::vector<ReceivedNotification>& Received() const { return received_; }

 public slots:
  QStringList GetCapabilities() const;
  uint Notify(const QString& appName, uint replacesId, const QString& appIcon, const QString& summary,
              const QString& body, const QStringList& actions, const QVariantMap& hints, int expireTimeout);
  void CloseNotification(uint id) const;
  QString GetServerInformation(QString& vendor, QString& version, QString& specVersion) const;

 private:
  QDBusConnection connection_;
  bool bodyMarkup_;
  uint nextId_ = 100;
  std::vector<ReceivedNotification> received_;
};

}  // namespace desktoptest
