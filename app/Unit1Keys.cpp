// The main window by keyboard: the window's keys, Enter and Space on the lists, the links, and the
// names that assistive technology reads for the controls.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSlider>
#include <QTabWidget>
#include <QTreeWidget>

#include "app/Accessibility.h"
#include "app/HandlerGuard.h"
#include "app/NowPlaying.h"
#include "app/Unit1.h"
#include "awc_build_config.h"

void TForm1::OnKeys(const QKeySequence& keys, std::function<void()> handler) {
  auto* shortcut = new QShortcut(keys, this);
  connect(shortcut, &QShortcut::activated, this, [handler] { RunHandler(handler); });
}

// Every handler below runs on the main thread, from the widgets' keys and signals.
void TForm1::ConnectKeys() {
  const auto step_tab = [this](int step) {
    const int count = spSkinPageControl1->count();
    spSkinPageControl1->setCurrentIndex((spSkinPageControl1->currentIndex() + step + count) % count);
  };
  OnKeys(QKeySequence(Qt::CTRL | Qt::Key_Tab), [step_tab] { step_tab(1); });
  // A keyboard sends Shift+Tab as Backtab; both spellings are taken.
  OnKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), [step_tab] { step_tab(-1); });
  OnKeys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), [step_tab] { step_tab(-1); });
  for (const int tab : {0, 1, 2}) {
    OnKeys(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + tab)),
           [this, tab] { spSkinPageControl1->setCurrentIndex(tab); });
  }
  OnKeys(QKeySequence(Qt::Key_Escape), [this] { StopButtonClick(); });
  // A text field keeps + and - for its text: it takes printable keys before the window's keys.
  OnKeys(QKeySequence(Qt::Key_Plus),
         [this] { spSkinSlider1->triggerAction(QAbstractSlider::SliderSingleStepAdd); });
  OnKeys(QKeySequence(Qt::Key_Minus),
         [this] { spSkinSlider1->triggerAction(QAbstractSlider::SliderSingleStepSub); });
  for (QTreeWidget* list : {TVsSkinListView, MovieTrailersListView}) {
    connect(list, &QTreeWidget::itemActivated, this, [this] { RunHandler([this] { PlayButtonClick(); }); });
  }
  for (QTreeWidget* list : {ListView1, TVsSkinListView, MovieTrailersListView})
    list->installEventFilter(this);
  MakeLink(spSkinLinkLabel1, "Download Here!");
  MakeLink(TunehavenLabel, awc::build::kSiteUrl);
}

bool TForm1::KeyPressed(QObject* watched, QKeyEvent* event) {
  const bool on_list = watched == ListView1 || watched == TVsSkinListView || watched == MovieTrailersListView;
  if (on_list && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
    // Space plays the row, or stops what plays, on any tab.
    RunHandler([this] {
      if (NowPlaying->PlayingSource() == TNowPlaying::Source::None) {
        PlayButtonClick();
      } else {
        StopButtonClick();
      }
    });
    return true;
  }
  if (watched == TunehavenLabel &&
      (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
    RunHandler([this] { TunehavenLabelClick(); });
    return true;
  }
  return false;
}

void TForm1::NameControls() {
  const std::pair<QWidget*, const char*> names[] = {
      {TreeView1, "Radio genres"},
      {ListView1, "Radio stations"},
      {TVsTreeView, "TV genres"},
      {TVsSkinListView, "TV channels"},
      {MovieTrailersTreeView, "Trailer genres"},
      {MovieTrailersListView, "Trailers"},
      {ControlListView1, "Status"},
      {spSkinSlider1, "Volume"},
  };
  for (const auto& [control, name] : names) control->setAccessibleName(QString::fromLatin1(name));
  // The trees show no header; a screen reader reads its caption as the column's name.
  for (QTreeWidget* tree : {TreeView1, TVsTreeView, MovieTrailersTreeView})
    tree->setHeaderLabel(QStringLiteral("Genre"));
}
