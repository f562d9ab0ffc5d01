#include "desktopnotification.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QSystemTrayIcon>

void SendDesktopNotification(const QString& summary, const QString& body) {
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  // One icon in the notification area for the life of the program, shown
  // from the first notification on.
  static QSystemTrayIcon* icon = [] {
    auto* tray = new QSystemTrayIcon(qApp);
    tray->setIcon(QApplication::windowIcon().isNull()
                      ? qApp->style()->standardIcon(QStyle::SP_MessageBoxWarning)
                      : QApplication::windowIcon());
    tray->setToolTip(QStringLiteral("Delvarine"));
    tray->show();
    return tray;
  }();
  icon->showMessage(summary, body, QSystemTrayIcon::Warning, 15000);
}
