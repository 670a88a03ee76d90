// Program entry: the windows in their order, the start-up sequence, then the message loop.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QScreen>
#include <cstdio>
#include <exception>

#include "app/DumpFormUnit.h"
#include "app/LogFormUnit.h"
#include "app/MessageBoxes.h"
#include "app/Unit1.h"
#include "forms/LeaveFeedbackFormUnit.h"
#include "platform/browser/PlatformBrowser.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/resources/BuiltinResources.h"
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"

int main(int argc, char* argv[]) {
  platform::PrepareBrowserEngine();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("AirwaveConsole"));
  QApplication::setApplicationDisplayName(QStringLiteral("AirwaveConsole"));
  // The window's designed fonts, by their metric twins where the originals are not installed.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  // Main thread: the libraries below the windows show their messages through this sink.
  platform::SetMessageSink(ShowMessageBox);
  platform::RegisterBuiltinResources();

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
