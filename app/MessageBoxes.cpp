/*
 * Turns each kind of message into an icon, a title and an owner window, then shows one modal box
 * and waits for it to close.
 */
#include "app/MessageBoxes.h"

#include <QApplication>
#include <QMessageBox>
#include <QThread>
#include <cassert>

void ShowMessageBox(platform::MessageBoxKind kind, const std::string& text) {
  // Widgets live on the thread that made the application.
  assert(QThread::currentThread() == QCoreApplication::instance()->thread());
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title = QApplication::applicationDisplayName();
  QWidget* owner = QApplication::activeWindow();
  switch (kind) {
    case platform::MessageBoxKind::Plain:
      break;
    case platform::MessageBoxKind::SystemError:
      icon = QMessageBox::Critical;
      title = QStringLiteral("Error");
      // This kind belongs to no window; the other two take the active window, which is null while
      // none of the program's windows is active.
      owner = nullptr;
      break;
    case platform::MessageBoxKind::OwnedNoTitle:
      icon = QMessageBox::Warning;
      title.clear();
      break;
  }
  QMessageBox box(icon, title, QString::fromStdString(text), QMessageBox::Ok, owner);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
