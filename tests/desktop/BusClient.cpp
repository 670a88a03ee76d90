/*
 * Drives a media player over the session bus and records the property changes it announces. Get
 * and Set both go through Call, which sends asynchronously and runs the event loop until the
 * answer is in; signals arriving meanwhile are delivered by the same loop and land in Changes.
 */
#include "tests/desktop/BusClient.h"

#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QTest>

namespace desktoptest {

namespace {

const QString kConnectionName = QStringLiteral("mpris-test-client");
const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int kAnswerMs = 10000;

}  // namespace

// The connection name is fixed, so two clients alive at once would share one connection, and the
// first to be destroyed would disconnect that name for both.
BusClient::BusClient(const QString& service)
    : service_(service),
      connection_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, kConnectionName)) {
  connection_.connect(service_, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
                      SLOT(PropertiesChanged(QString, QVariantMap, QStringList)));
}

BusClient::~BusClient() { QDBusConnection::disconnectFromBus(kConnectionName); }

QDBusMessage BusClient::Call(const QString& interface, const QString& method, const QVariantList& arguments) {
  QDBusMessage call = QDBusMessage::createMethodCall(service_, kPath, interface, method);
  call.setArguments(arguments);
  QDBusPendingCallWatcher watcher(connection_.asyncCall(call, kAnswerMs));
  // Waits 2 s longer than the call's own 10 s limit, so a silent player shows up as a time-out
  // error reply, reported below.
  EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.isFinished(); }, kAnswerMs + 2000))
      << method.toStdString();
  const QDBusMessage reply = watcher.reply();
  EXPECT_NE(reply.type(), QDBusMessage::ErrorMessage)
      << method.toStdString() << ": " << reply.errorMessage().toStdString();
  return reply;
}

QVariant BusClient::Get(const QString& interface, const QString& property) {
  const QDBusMessage reply = Call(kProperties, QStringLiteral("Get"), {interface, property});
  // The answer carries its value inside a D-Bus variant, which is unwrapped here.
  return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

void BusClient::Set(const QString& interface, const QString& property, const QVariant& value) {
  Call(kProperties, QStringLiteral("Set"), {interface, property, QVariant::fromValue(QDBusVariant(value))});
}

QVariantMap BusClient::AsMap(const QVariant& value) {
  // Maps nested in a message can arrive still marshalled, and toMap() alone would give an empty
  // map for them.
  if (value.canConvert<QDBusArgument>()) {
    return qdbus_cast<QVariantMap>(value.value<QDBusArgument>());
  }
  return value.toMap();
}

void BusClient::PropertiesChanged(const QString&, const QVariantMap& changed, const QStringList&) {
  Changes.push_back(changed);
}

}  // namespace desktoptest
