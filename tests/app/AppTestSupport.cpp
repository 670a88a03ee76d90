/*
 * Sets up the program's windows for a test and reads their lists and trees back as plain text.
 * Constructing ProgramWindows redirects process-wide state (the recorded audio, the catalogs, the
 * script path setting and the message and terminate sinks) before Start() initialises and shows
 * the form. The destructor removes the sinks and puts the setting back, so two sets of windows
 * must not overlap. The QApplication they need is created once, before the first test.
 */
#include "tests/app/AppTestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabWidget>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/NowPlaying.h"
#include "awc_build_config.h"
#include "data/TVPackUnit.h"
#include "data/initUnit.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "platform/resources/PlatformResources.h"
#include "tests/app/RecordingAudio.h"

namespace apptest {
namespace {

// QApplication keeps references to argc and argv, so both have static storage and outlive it.
int argc = 1;
char arg0[] = "app_window_test";
char* argv[] = {arg0, nullptr};

// The application lives for the whole test program, as it does in the program.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    app_ = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("AirwaveConsole"));
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

// Registered during static initialisation, so it is in place before the tests run; googletest
// takes ownership and deletes it.
[[maybe_unused]] const auto* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// A file that cannot be opened fails the test without stopping it, and the result is then empty
// text.
std::string FixtureText(const std::string& file) {
  std::ifstream in(std::string(AWC_FIXTURES_DIR) + "/app/" + file, std::ios::binary);
  EXPECT_TRUE(in) << file;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

std::string Packed(const std::string& text) { return TVPack::Pack(text, awc::build::kKeyPhrase); }

// The first two catalogs are registered as plain text and the other five packed; a fixture
// registered in the wrong form would not match its resource.
void RegisterFixtureCatalogs() {
  platform::RegisterResource("RADIO_GETGENRES", FixtureText("radio_genres.txt"));
  platform::RegisterResource("RADIO_GETALLSTATIONSIDS", FixtureText("radio_station_ids.txt"));
  platform::RegisterResource("RADIO_GETALLSTATIONS", Packed(FixtureText("radio_stations.txt")));
  platform::RegisterResource("TV_GETGENRES", Packed(FixtureText("tv_genres.txt")));
  platform::RegisterResource("TV_GETALLSTATIONS", Packed(FixtureText("tv_stations.txt")));
  platform::RegisterResource("MOVIETRAILERS_TREEMENU", Packed(FixtureText("trailer_menu.txt")));
  platform::RegisterResource("MOVIETRAILERS_GETALL", Packed(FixtureText("trailers.txt")));
}

QStringList TopLevelTexts(const QTreeWidget* tree) {
  QStringList texts;
  for (int i = 0; i < tree->topLevelItemCount(); ++i) texts.append(tree->topLevelItem(i)->text(0));
  return texts;
}

QStringList ChildTexts(const QTreeWidgetItem* item) {
  QStringList texts;
  for (int i = 0; i < item->childCount(); ++i) texts.append(item->child(i)->text(0));
  return texts;
}

// Without MatchRecursive only top-level items are searched. The first of several equal texts wins,
// and null means none.
QTreeWidgetItem* FindTopLevel(const QTreeWidget* tree, const QString& text) {
  const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly);
  return found.isEmpty() ? nullptr : found.first();
}

bool ChooseRadioGenre(TForm1& form, const QString& caption) {
  const QList<QTreeWidgetItem*> found =
      form.TreeView1->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
  // The search covers all depths, so a caption found twice is refused as well as one not found.
  if (found.size() != 1) return false;
  form.TreeView1->setCurrentItem(found.first());
  return true;
}

bool PlayRadioRow(TForm1& form, int row) {
  // The genre comes first because row counts within the stations it lists.
  if (!ChooseRadioGenre(form, "Pop/Rock")) return false;
  form.ListView1->clearSelection();
  form.ListView1->setCurrentItem(form.ListView1->topLevelItem(row));
  form.PlayButtonClick();
  return form.NowPlaying->IsPlaying();
}

std::vector<QStringList> Rows(const QTreeWidget* list) {
  std::vector<QStringList> rows;
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QStringList row;
    for (int column = 0; column < list->columnCount(); ++column) {
      row.append(list->topLevelItem(i)->text(column));
    }
    rows.push_back(row);
  }
  return rows;
}

ProgramWindows::ProgramWindows(const QString& data_home) {
  // The recording is shared by all tests, so what earlier windows left in it is cleared here.
  RecordedAudio() = {};
  Form.StationStorePath = (data_home.isEmpty() ? OwnDataHome.path() : data_home).toStdString() +
                          "/airwaveconsole/stations.sqlite";
  RegisterFixtureCatalogs();
  savedScriptPath_ = Settings().GetValue("scriptPath");
  Settings().SetValue("scriptPath", Service.ScriptPath());
  platform::SetMessageSink(
      [this](platform::MessageBoxKind, const std::string& text) { Messages.push_back(text); });
  // Throwing hands control back to the test instead of ending the whole test program; the text
  // carries the exit code and the last message, such as "the program ended with 1 after: no
  // message".
  platform::SetTerminateSink([this](int exitCode) {
    throw std::runtime_error("the program ended with " + std::to_string(exitCode) +
                             " after: " + (Messages.empty() ? std::string("no message") : Messages.back()));
  });
  Form.Audio = std::make_unique<RecordingAudio>();
  Form.LinkSkins(Skins);
  Form.LeaveFeedbackForm = &Feedback;
  Form.MediaPlayerOldVersionDialogForm = &OldVersionDialog;
  Form.LogForm = &Log;
}

// Both sinks capture this, and Messages is destroyed before Form because it is declared after it.
// Removing the sinks here keeps a message raised during Form's destruction from reaching a vector
// that is gone.
ProgramWindows::~ProgramWindows() {
  platform::SetMessageSink({});
  platform::SetTerminateSink({});
  Settings().SetValue("scriptPath", savedScriptPath_);
}

void ProgramWindows::Start() {
  Form.Init();
  // Connected after Init(), so what Init() writes to the list is not in the history. A change to
  // any column of row 0 appends the status text, so the same text can appear twice in a row.
  QObject::connect(Form.ControlListView1->model(), &QAbstractItemModel::dataChanged, &Form,
                   [this](const QModelIndex& topLeft) {
                     if (topLeft.row() == 0) statusHistory_.append(StatusText());
                   });
  Form.show();
  Form.FormActivate();
}

// Row 0 holds the status and row 1 the song, both in column 2. The rows must exist, as
// topLevelItem() returns null for a missing one.
QString ProgramWindows::StatusText() const { return Form.ControlListView1->topLevelItem(0)->text(2); }

QString ProgramWindows::SongText() const { return Form.ControlListView1->topLevelItem(1)->text(2); }

// An unknown caption fails the test but lets it continue on the tab that was current.
void ProgramWindows::SelectTab(const QString& caption) {
  for (int i = 0; i < Form.spSkinPageControl1->count(); ++i) {
    if (Form.spSkinPageControl1->tabText(i) == caption) {
      Form.spSkinPageControl1->setCurrentIndex(i);
      return;
    }
  }
  ADD_FAILURE() << "no tab " << caption.toStdString();
}

}  // namespace apptest
