/*
 * Sends one critical-urgency notification over D-Bus and returns without waiting for the reply.
 */
#include "desktopnotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QVariantMap>

void SendDesktopNotification(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  QVariantMap hints;
  // The notification spec wants urgency as a byte, and 2 is critical.
  hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(2)));
  // A replaces-id of 0 asks for a new notification, and a timeout of -1 leaves the duration to the
  // server.
  call << QStringLiteral("Delvarine") << 0u << QStringLiteral("dialog-warning") << summary << body
       << QStringList() << hints << -1;
  bus.call(call, QDBus::NoBlock);
}
