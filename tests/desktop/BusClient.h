// The test's side of the bus: calls to the player and its properties on a connection of its own,
// waiting for each answer while the event loop runs, and the PropertiesChanged signals it sees.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QVariantMap>
#include <vector>

namespace desktoptest {

class BusClient : public QObject {
  Q_OBJECT
 public:
  explicit BusClient(const QString& service);
  ~BusClient() override;

  // Calls method of interface on /org/mpris/MediaPlayer2 and waits up to 10 s for the answer.
  QDBusMessage Call(const QString& interface, const QString& method, const QVariantList& arguments = {});
  QVariant Get(const QString& interface, const QString& property);
  void Set(const QString& interface, const QString& property, const QVariant& value);
  // The Metadata property, or one PropertiesChanged value, as a map.
  static QVariantMap AsMap(const QVariant& value);

  // Every property change announced by the player, oldest first.
  std::vector<QVariantMap> Changes;

 private slots:
  void PropertiesChanged(const QString& interface, const QVariantMap& changed,
                         const QStringList& invalidated);

 private:
  QString service_;
  QDBusConnection connection_;
};

}  // namespace desktoptest
