#include "app/Unit1.h"

#include <QActionGroup>
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <chrono>

#include "app/DumpFormUnit.h"
#include "app/HandlerGuard.h"
#include "app/LogFormUnit.h"
#include "app/MovieTrailersUnit.h"
#include "app/NowPlaying.h"
#include "app/Pictures.h"
#include "app/RadioRecorder.h"
#include "app/ServiceCheckUnit.h"
#include "app/TVTreeUnit.h"
#include "awc_build_config.h"
#include "data/initUnit.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/links/LinkOpener.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVAudioUnit.h"
#include "playback/TVMediaPlayerUnit.h"
#include "playback/TVQTUnit.h"

namespace {

// How often the window looks for a tray that was not there at the start.
constexpr int kTrayWatchMs = 1000;
// How often the sleep timer's tooltip and fade are brought up to date: forty volume steps over
// the fade.
constexpr int kSleepTickMs = 250;
const QString kTrayToolTip = QStringLiteral("AirwaveConsole");

// The remaining time as minutes and seconds, rounded up so that 0:00 is shown only at the end.
QString MinutesAndSeconds(std::chrono::milliseconds left) {
  const auto seconds = std::chrono::ceil<std::chrono::seconds>(left).count();
  return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool IsServer() { return Settings().GetValue("isserver") == TVVariant(true).ToText(); }

// Whole milliseconds as seconds in the shortest general form, with the user's decimal separator.
QString StartUpSeconds(std::chrono::milliseconds elapsed) {
  const double seconds = QString::number(elapsed.count()).toDouble() / 1000;
  return QLocale().toString(seconds, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

TForm1::TForm1(QWidget* parent) : QWidget(parent), NowPlaying(new TNowPlaying(this)) {
  BuildLayout();
  ConnectHandlers();
  SetUpTray();
  // Main thread: the engine's worker sends through this window and waits for WndProc.
  MessageWindow =
      platform::CreateMessageWindow([this](unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
        return WndProc(msg, wParam, lParam);
      });
}

TForm1::~TForm1() {
  // The user's stations go first: their handlers use the widgets and lists below.
  Stations.reset();
  platform::DestroyMessageWindow(MessageWindow);
  if (GlobalAudio == Audio.get()) {
    GlobalAudio = nullptr;
  }
  // The trailer unit points at this window's tree and browser; both go with the window.
  if (TrailersTreeView == MovieTrailersTreeView) {
    MovieTrailersRelease();
  }
}

void TForm1::LinkSkins(const TDumpForm& skins) {
  setStyleSheet(skins.spSkinData1);
  for (QWidget* control : {static_cast<QWidget*>(spSkinPanel2), static_cast<QWidget*>(TreeView1),
                           static_cast<QWidget*>(TVsTreeView), static_cast<QWidget*>(spSkinButton1)}) {
    control->setStyleSheet(skins.spSkinDataXP);
  }
}

void TForm1::Init() {
  TrailersTreeView = MovieTrailersTreeView;
  TrailersBrowser = MovieTrailersWebBrowser1;
  StatusSink = [this](const std::string& text) { ControlStatusCaption(text); };

  setWindowTitle(QString::fromStdString("AirwaveConsole " + Settings().GetValue("ver")));
  AudioInit();
  MediaPlayer = std::make_unique<TVMediaPlayer>();
  MediaPlayer->Init(WindowsMediaPlayer1);

  // The start-up time covers the catalogs and the service check.
  const auto start = std::chrono::steady_clock::now();
  LoadRadioGenres();
  StationsInit();
  PlaylistsInit();
  ListView1Init();
  RadioReady = true;
  LoadRadioStations();

  if (IsServer()) {
    ServiceCheck();
    LogForm->hide();
  }
  LogForm->Edit1->setText(StartUpSeconds(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)));
}

void TForm1::FormActivate() {
  if (Activated) {
    return;
  }
  RadioCaption = spSkinPageControl1->tabText(0);
  TVCaption = spSkinPageControl1->tabText(1);
  TrailersCaption = spSkinPageControl1->tabText(2);
  {
    // The change handler runs once below whether or not the page actually changes.
    const QSignalBlocker quiet(spSkinPageControl1);
    spSkinPageControl1->setCurrentIndex(0);
  }
  spSkinPageControl1Change();
  if (!IsServer()) {
    const QRect main = frameGeometry();
    const QRect log = LogForm->frameGeometry();
    LogForm->move(main.left() + main.width() / 2 - log.width() / 2, main.top() - log.height() + 2);
    LogForm->show();
    activateWindow();
  }
  Activated = true;
}

bool TForm1::IsActiveTab(const QString& caption) const {
  return spSkinPageControl1->tabText(spSkinPageControl1->currentIndex()) == caption;
}

void TForm1::FitStatusList() {
  // The TV tab shows the second row only for the text the guide puts there while a channel plays.
  const QTreeWidgetItem* second = StatusRow(1);
  const bool tv_next = IsActiveTab(TVCaption) && NowPlaying->PlayingSource() == TNowPlaying::Source::TV &&
                       second != nullptr && !second->text(kStatusValueColumn).isEmpty();
  ControlListView1->setFixedHeight(IsActiveTab(RadioCaption) || tv_next ? 30 : 15);
}

void TForm1::spSkinPageControl1Change() {
  FitStatusList();
  if (IsActiveTab(TrailersCaption)) {
    MovieTrailersInit();
  }
  if (IsActiveTab(TVCaption)) {
    // The user is likely to play a channel soon: the player loads while the tab is looked at.
    WindowsMediaPlayer1->PreloadEngine();
    TVInit();
    WindowsMediaPlayer1->show();
  } else {
    WindowsMediaPlayer1->hide();
  }
}

void TForm1::spSkinButton1Click() { LeaveFeedbackForm->exec(); }

void TForm1::TunehavenLabelClick() { platform::OpenLink(awc::build::kSiteUrl); }

void TForm1::ControlListView1CustomDrawSubItem(int sub_item, QStyleOptionViewItem& option) {
  const QColor list_background(244, 244, 244);
  option.backgroundBrush = list_background;
  option.palette.setColor(QPalette::Base, list_background);
  if (sub_item >= 2) {
    option.font.setBold(true);
  }
}

bool TForm1::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  // A desktop that activates no window (a compositor without a seat) still shows it: the first
  // show sets the window up as the first activation would.
  if (event->type() == QEvent::WindowActivate || (event->type() == QEvent::Show && !Activated)) {
    RunHandler([this] { FormActivate(); });
  }
  return handled;
}

void TForm1::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Minimizing goes to the tray where there is one; without a tray it stays a normal minimize.
  if (event->type() == QEvent::WindowStateChange && isMinimized() && spTrayIcon1->isVisible()) {
    QTimer::singleShot(0, this, &QWidget::hide);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && KeyPressed(watched, static_cast<QKeyEvent*>(event))) {
    return true;
  }
  if (watched == TunehavenLabel && event->type() == QEvent::MouseButtonRelease) {
    TunehavenLabelClick();
  } else if (event->type() == QEvent::Resize) {
    if (watched == spSkinPanel7) {
      RunHandler([this] { spSkinPanel7Resize(); });
    } else if (watched == spSkinPanel10) {
      RunHandler([this] { spSkinPanel10Resize(); });
    }
  }
  return QWidget::eventFilter(watched, event);
}

void TForm1::SleepTimerChoose(int minutes) {
  const bool was_on = SleepTimer.Chosen() != 0;
  SleepTimer.Choose(minutes);
  // A fade under way gives way to the slider's volume, so that the next sound is heard.
  if (was_on) SetEnginesVolume(SleepTimer.FadeLevel(spSkinSlider1->value()));
  for (QAction* choice : sleep_choices_->actions()) {
    if (choice->data().toInt() == minutes) choice->setChecked(true);
  }
  if (minutes == 0) {
    sleep_tick_->stop();
  } else {
    sleep_tick_->start();
  }
  ShowSleepTimer();
}

void TForm1::SleepTimerTick() {
  const int position = spSkinSlider1->value();
  const int level = SleepTimer.FadeLevel(position);
  if (level != position) SetEnginesVolume(level);
  // The fade has reached silence at the end, so nothing is heard of the stop itself.
  if (SleepTimer.Due()) {
    StopButtonClick();
    return;
  }
  ShowSleepTimer();
}

void TForm1::ShowSleepTimer() {
  if (SleepTimer.Chosen() == 0) {
    spTrayIcon1->setToolTip(kTrayToolTip);
  } else {
    spTrayIcon1->setToolTip(kTrayToolTip + QStringLiteral("\nSleep timer: ") +
                            MinutesAndSeconds(SleepTimer.Remaining()) + QStringLiteral(" left"));
  }
}

void TForm1::ToggleShown() {
  if (isVisible() && !isMinimized()) {
    hide();
  } else {
    showNormal();
    activateWindow();
  }
}

void TForm1::SetUpTray() {
  spTrayIcon1 = new QSystemTrayIcon(AppIcon(), this);
  spTrayIcon1->setToolTip(kTrayToolTip);
  auto* tray_menu = new QMenu(this);
  // Main thread: the menu is the tray's way to the window for a keyboard.
  tray_menu->addAction(QStringLiteral("Show/Hide"), this, [this] { RunHandler([this] { ToggleShown(); }); });
  tray_menu->addAction(QStringLiteral("Play"), this, [this] { RunHandler([this] { PlayButtonClick(); }); });
  tray_menu->addAction(QStringLiteral("Stop"), this, [this] { RunHandler([this] { StopButtonClick(); }); });
  QMenu* sleep_menu = tray_menu->addMenu(QStringLiteral("Sleep timer"));
  sleep_choices_ = new QActionGroup(this);
  sleep_choices_->addAction(QStringLiteral("Off"))->setData(0);
  for (const int minutes : TSleepTimer::kChoices) {
    sleep_choices_->addAction(QStringLiteral("%1 minutes").arg(minutes))->setData(minutes);
  }
  for (QAction* choice : sleep_choices_->actions()) {
    choice->setCheckable(true);
    sleep_menu->addAction(choice);
  }
  sleep_choices_->actions().first()->setChecked(true);
  // Main thread: a choice from the tray menu.
  connect(sleep_choices_, &QActionGroup::triggered, this, [this](QAction* choice) {
    RunHandler([this, choice] { SleepTimerChoose(choice->data().toInt()); });
  });
  record_action_ = tray_menu->addAction(QStringLiteral("Record"));
  record_action_->setCheckable(true);
  record_action_->setEnabled(false);
  // Main thread, from the tray menu.
  connect(record_action_, &QAction::triggered, this, [this] { RunHandler([this] { RecordToggle(); }); });
  tray_menu->addSeparator();
  tray_menu->addAction(QStringLiteral("Quit"), this, [] { QApplication::quit(); });
  spTrayIcon1->setContextMenu(tray_menu);
  sleep_tick_ = new QTimer(this);
  sleep_tick_->setInterval(kSleepTickMs);
  connect(sleep_tick_, &QTimer::timeout, this, [this] { RunHandler([this] { SleepTimerTick(); }); });
  // Main thread: a click on the tray icon brings the window back.
  connect(spTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
      showNormal();
      activateWindow();
    }
  });
  // A tray that arrives later (a panel started after the program) gets the icon once it is
  // there: the toolkit places the icon only into a tray present when it is shown.
  auto* tray_watch = new QTimer(this);
  tray_watch->setInterval(kTrayWatchMs);
  connect(tray_watch, &QTimer::timeout, this, [this, tray_watch] {
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
    spTrayIcon1->show();
    tray_watch->stop();
  });
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    spTrayIcon1->show();
  } else {
    tray_watch->start();
  }
}
