// Program entry: the windows in their order, the start-up sequence, then the message loop.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QMessageBox>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/CommandLine.h"
#include "app/DumpFormUnit.h"
#include "app/LibraryChatter.h"
#include "app/LogFormUnit.h"
#include "app/Unit1.h"
#include "forms/LeaveFeedbackFormUnit.h"
#include "platform/browser/PlatformBrowser.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/resources/BuiltinResources.h"
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"

namespace {

// Main thread: the libraries below the windows show their messages through this sink.
void ShowMessageBox(platform::MessageBoxKind kind, const std::string& text) {
  const QString message = QString::fromStdString(text);
  switch (kind) {
    case platform::MessageBoxKind::Plain:
      QMessageBox::information(QApplication::activeWindow(), QApplication::applicationDisplayName(), message);
      break;
    case platform::MessageBoxKind::SystemError:
      QMessageBox::critical(nullptr, QStringLiteral("Error"), message);
      break;
    case platform::MessageBoxKind::OwnedNoTitle:
      QMessageBox::warning(QApplication::activeWindow(), QString(), message);
      break;
  }
}

}  // namespace

int main(int argc, char* argv[]) {
  platform::RegisterBuiltinResources();
  if (const auto exitCode =
          HandleCommandLine(argc, argv, std::getenv(kCatalogsVariable), std::cout, std::cerr)) {
    return *exitCode;
  }
  RouteLibraryChatter(std::getenv(kDebugVariable));
  platform::PrepareBrowserEngine();
  QApplication app(argc, argv);
  // No display name of its own: Qt would append it to every window caption.
  QApplication::setApplicationName(QStringLiteral("AirwaveConsole"));
  // The window's designed fonts, by their metric twins where the originals are not installed.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  platform::SetMessageSink(ShowMessageBox);

  TForm1 form;
  TLeaveFeedbackForm feedback(&form);
  LeaveFeedbackForm = &feedback;
  TMediaPlayerOldVersionDialogForm oldVersionDialog(&form);
  TDumpForm skins;
  form.LinkSkins(skins);
  TLogForm log;
  form.LeaveFeedbackForm = &feedback;
  form.MediaPlayerOldVersionDialogForm = &oldVersionDialog;
  form.LogForm = &log;

  try {
    form.Init();
  } catch (const std::exception& error) {
    // A start-up step that cannot complete leaves no usable window behind.
    platform::ShowMessage(error.what(), platform::MessageBoxKind::OwnedNoTitle);
    return 1;
  }
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  form.activateWindow();
  return app.exec();
}
