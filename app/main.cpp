// Program entry: the windows in their order, the start-up sequence, then the message loop.
#include <QApplication>
#include <QDialog>
#include <QFont>
#include <QScreen>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#include "app/CommandLine.h"
#include "app/DesktopSession.h"
#include "app/DumpFormUnit.h"
#include "app/LibraryChatter.h"
#include "app/LogFormUnit.h"
#include "app/MessageBoxes.h"
#include "app/Unit1.h"
#include "forms/LeaveFeedbackFormUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/resources/BuiltinResources.h"
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"

int main(int argc, char* argv[]) {
  platform::RegisterBuiltinResources();
  UserSources sources;
  const StartEnvironment environment{.catalogs = std::getenv(kCatalogsVariable),
                                     .playlists = std::getenv(kPlaylistsVariable)};
  if (const auto exit_code = HandleCommandLine(argc, argv, environment, std::cout, std::cerr, &sources)) {
    return *exit_code;
  }
  RouteLibraryChatter(std::getenv(kDebugVariable));
  QApplication app(argc, argv);
  // No display name of its own: Qt would append it to every window caption.
  QApplication::setApplicationName(QStringLiteral("AirwaveConsole"));
  // The window's designed fonts, by their metric twins where the originals are not installed.
  QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                             {QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
  QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
  // Main thread: the libraries below the windows show their messages through this sink.
  platform::SetMessageSink(ShowMessageBox);
  // A second copy would play over the first and ask the service again: it raises the first instead.
  switch (ClaimInstance(sources.playlists)) {
    case InstanceClaim::OtherRaised:
      return 0;
    case InstanceClaim::OtherRunning:
      // Without a session bus there is no way to its window: the user is told where it is.
      std::cerr << "AirwaveConsole is already running; its window may be in the tray.\n";
      return 0;
    case InstanceClaim::Owned:
    case InstanceClaim::NoBus:
      break;
  }

  TForm1 form;
  TLeaveFeedbackForm feedback(&form);
  LeaveFeedbackForm = &feedback;
  TMediaPlayerOldVersionDialogForm old_version_dialog(&form);
  TDumpForm skins;
  form.LinkSkins(skins);
  TLogForm log;
  form.LeaveFeedbackForm = &feedback;
  form.MediaPlayerOldVersionDialogForm = &old_version_dialog;
  form.LogForm = &log;
  form.DirectoryUrl = sources.directory;
  form.PlaylistSources = sources.playlists;
  form.GuideSources = sources.guides;

  try {
    form.Init();
  } catch (const std::exception& error) {
    // A start-up step that cannot complete leaves no usable window behind.
    platform::ShowMessage(error.what(), platform::MessageBoxKind::OwnedNoTitle);
    return 1;
  }
  TDesktopSession desktop(form);
  form.move(form.screen()->availableGeometry().center() - form.rect().center());
  form.show();
  form.activateWindow();
  return app.exec();
}
