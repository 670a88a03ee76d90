// What the window suites share: one QApplication prepared like the program's, the fixture
// catalogs registered under the built-in resource names, and the program's windows made in the
// program's order around a service of their own on 127.0.0.1.
#pragma once

#include <QDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <memory>
#include <string>
#include <vector>

#include "app/DumpFormUnit.h"
#include "app/LogFormUnit.h"
#include "app/Unit1.h"
#include "playback/MediaPlayerOldVersionDialogFormUnit.h"
#include "tests/service/InProcessService.h"

namespace apptest {

// The zlib stream of the scrambled text, the way packed catalogs are stored.
std::string Packed(const std::string& text);
// Registers tests/fixtures/app's catalogs under the seven catalog resource names.
void RegisterFixtureCatalogs();

// The texts of column 0 of a tree's top-level items, or of one item's children.
QStringList TopLevelTexts(const QTreeWidget* tree);
QStringList ChildTexts(const QTreeWidgetItem* item);
QTreeWidgetItem* FindTopLevel(const QTreeWidget* tree, const QString& text);
// Makes the Radio tab's genre of that caption the current one, which lists its stations; false
// when there is no such genre.
bool ChooseRadioGenre(TForm1& form, const QString& caption);
// Plays the Pop/Rock genre's station in row, as a click on it and on Play would; true once it plays.
bool PlayRadioRow(TForm1& form, int row);
// The texts of every column of every row of a list.
std::vector<QStringList> Rows(const QTreeWidget* list);

// The windows of the program, made and started the way the program entry does it. Message boxes
// go to Messages instead of the screen.
class ProgramWindows {
 public:
  // The user's stations are kept in data_home (as XDG_DATA_HOME); by default in a folder of the
  // windows' own that goes with them.
  explicit ProgramWindows(const QString& data_home = {});
  ~ProgramWindows();

  // Runs Init, shows the main window and handles its first activation.
  void Start();
  QString StatusText() const;
  QString SongText() const;
  // Every value the status row has shown since Start, oldest first.
  const QStringList& StatusHistory() const { return statusHistory_; }
  void SelectTab(const QString& caption);

  QTemporaryDir OwnDataHome;
  awc::service::testing::InProcessService Service;
  TForm1 Form;
  QDialog Feedback{&Form};
  TMediaPlayerOldVersionDialogForm OldVersionDialog{&Form};
  TDumpForm Skins;
  TLogForm Log;
  std::vector<std::string> Messages;

 private:
  QStringList statusHistory_;
  std::string savedScriptPath_;
};

}  // namespace apptest
