/*
 * Runs xdg-open through a QProcess object that outlives the call and is deleted once the opener
 * has failed to start or has finished; both kinds of failure end in the same message box.
 */
#include "platform/links/LinkOpener.h"

#include <QCoreApplication>
#include <QProcess>

#include "platform/dialogs/PlatformDialogs.h"

namespace platform {

void OpenLink(const std::string& address) {
  auto* opener = new QProcess(QCoreApplication::instance());
  opener->setStandardOutputFile(QProcess::nullDevice());
  opener->setStandardErrorFile(QProcess::nullDevice());
  const auto failed = [address] {
    ShowMessage("Cannot open " + address + ": no web browser could be started.",
                MessageBoxKind::OwnedNoTitle);
  };
  // Main thread, from the process's events: an opener that is not there, or that gave up.
  QObject::connect(opener, &QProcess::errorOccurred, opener, [opener, failed](QProcess::ProcessError error) {
    // A crash also brings finished, which reports it; handling it here too would show the message
    // twice. After FailedToStart no finished follows, so this handler must clean up itself.
    if (error != QProcess::FailedToStart) return;
    opener->deleteLater();
    failed();
  });
  QObject::connect(opener, &QProcess::finished, opener,
                   [opener, failed](int exit_code, QProcess::ExitStatus status) {
                     opener->deleteLater();
                     if (status != QProcess::NormalExit || exit_code != 0) failed();
                   });
  opener->start(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
}

}  // namespace platform
