// TForm1: the main window. Three tabs (Radio, TV, Movie Trailers) above a bottom bar with the
// feedback button, the site link, the two-row status list and the transport panel; a tray icon.
// The Radio tab lives in Unit1Radio.cpp, the TV tab in Unit1TV.cpp, the trailers tab in
// Unit1Trailers.cpp, the window's layout in Unit1Layout.cpp.
#pragma once

#include <QString>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/Accessibility.h"
#include "app/PlaylistRows.h"
#include "app/RowData.h"
#include "app/SleepTimer.h"
#include "app/UserPlaylists.h"
#include "app/UserStations.h"
#include "core/TVArrUnit3.h"
#include "platform/messages/PlatformMessages.h"

class QActionGroup;
class QDialog;
class QFrame;
class QKeyEvent;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSplitter;
class QStyleOptionViewItem;
class QSystemTrayIcon;
class QTabWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class TDumpForm;
class TImageButton;
class TRadioRecorder;
class TLogForm;
class TNowPlaying;
class TRollUpPanel;
class TListFiller;
class TStationRows;
class RadioEngine;
class TVMediaPlayer;
class TWebBrowser;
class TWindowsMediaPlayer;

// The status list's column of values, beside the captions "Status :" and "Song :".
inline constexpr int kStatusValueColumn = 2;

class TForm1 : public QWidget {
 public:
  explicit TForm1(QWidget* parent = nullptr);
  ~TForm1() override;

  // The other windows of the program, made by the program entry; not owned.
  TLogForm* LogForm = nullptr;
  QDialog* LeaveFeedbackForm = nullptr;
  QDialog* MediaPlayerOldVersionDialogForm = nullptr;
  // Gives the window's controls the skin holder's skins.
  void LinkSkins(const TDumpForm& skins);

  // Components.
  QTabWidget* spSkinPageControl1;
  QWidget* Listen;
  QWidget* spSkinTabSheet2;
  QWidget* spSkinTabSheet1;
  // Radio page.
  QFrame* spSkinPanel2;
  QTreeWidget* TreeView1;
  QFrame* spSkinPanel1;
  // Shown above the list while the "Search" entry is chosen.
  QLineEdit* SearchEdit;
  QTreeWidget* ListView1;
  // TV page.
  QFrame* spSkinPanel4;
  QTreeWidget* TVsTreeView;
  QFrame* spSkinPanel5;
  QSplitter* Splitter1;
  TRollUpPanel* spSkinExPanel1;
  QTreeWidget* TVsSkinListView;
  QFrame* spSkinPanel7;
  TWindowsMediaPlayer* WindowsMediaPlayer1;
  // Movie Trailers page.
  QFrame* spSkinPanel3;
  QLabel* spSkinStdLabel1;
  QLabel* spSkinLinkLabel1;
  QFrame* spSkinPanel8;
  QTreeWidget* MovieTrailersTreeView;
  QFrame* spSkinPanel11;
  QSplitter* Splitter2;
  TRollUpPanel* spSkinExPanel2;
  QTreeWidget* MovieTrailersListView;
  QFrame* spSkinPanel10;
  TWebBrowser* MovieTrailersWebBrowser1;
  // Bottom bar.
  QFrame* spSkinPanel9;
  QFrame* spSkinPanel13;
  QPushButton* spSkinButton1;
  QLabel* TunehavenLabel;
  QFrame* spSkinPanel14;
  QTreeWidget* ControlListView1;
  QFrame* spSkinPanel12;
  QLabel* Label7;
  QLabel* Label8;
  QLabel* Label6;
  QLabel* VolumeStatic;
  TImageButton* PlayButton;
  TImageButton* StopButton;
  QSlider* spSkinSlider1;
  QSystemTrayIcon* spTrayIcon1;

  // State.
  bool Activated = false;
  bool RadioReady = false;
  TVArr3Ptr GenreStations;
  // TVAudio, made by AudioInit unless the creator gave the window an engine before Init.
  std::unique_ptr<RadioEngine> Audio;
  TVArr3Ptr RadioStations;
  TVArr3Ptr RadioStationIds;
  bool TVLoaded = false;
  TVArr3Ptr TVGenres;
  TVArr3Ptr TVStations;
  TVArr3Ptr TVGenreStations;
  QString TVCaption;
  QString RadioCaption;
  QString TrailersCaption;
  std::unique_ptr<TVMediaPlayer> MediaPlayer;
  // What plays on any tab, for the desktop's media controls; a child of this window.
  TNowPlaying* NowPlaying;
  // Chosen from the tray menu; the window suites put one on a clock of their own here.
  TSleepTimer SleepTimer;
  // The user's own stations; set before Init. An empty store path means DefaultStationStorePath();
  // the directory's address is --directory's value (else AWC_DIRECTORY, else the directory's own).
  std::string StationStorePath;
  std::optional<std::string> DirectoryUrl;
  std::unique_ptr<TUserStations> Stations;
  UserStationLists RadioLists;
  UserStationLists TVLists;
  awc::stations::DirectorySearch LastSearch;
  awc::stations::RadioBrowserQuery SearchQuery;  // the query of the last page shown
  bool SearchHasMore = false;
  // The store's lists and last search have arrived.
  bool StationsLoaded = false;
  // The user's playlists and programme guides, files or addresses; set before Init.
  std::vector<std::string> PlaylistSources;
  std::vector<std::string> GuideSources;
  // Made by PlaylistReader on first use.
  std::unique_ptr<TUserPlaylists> Playlists;
  // In the order they were read; the trees' nodes and the lists' rows name them by their place.
  std::vector<std::shared_ptr<const awc::playlists::Playlist>> OpenPlaylists;
  // Receives WM_AUDIO_NOTIFY; its handle is the engine's WindowHandle.
  platform::HWND MessageWindow = nullptr;

  // Start-up and shell.
  void Init();
  void FormActivate();
  void spSkinPageControl1Change();
  void spSkinButton1Click();
  void TunehavenLabelClick();
  // The tray menu's sleep timer: minutes from now, in place of any earlier choice; 0 is Off.
  void SleepTimerChoose(int minutes);
  // Every kSleepTickMs while the timer is on: the tooltip's remaining time, the fade, the end.
  void SleepTimerTick();
  // Sets the colours (and for the value column the weight) of one status cell before it is drawn.
  void ControlListView1CustomDrawSubItem(int sub_item, QStyleOptionViewItem& option);

  // Radio tab and the shared transport.
  void AudioInit();
  void ListView1Init();
  void TreeView1Change(QTreeWidgetItem* node);
  void PlayButtonClick();
  // Plays the selected row of list (one of the three tabs' lists), whichever tab is shown.
  void PlayFromList(QTreeWidget* list);
  // Plays a stream's address as a radio station of that name, without a row of its own.
  void PlayAddress(const std::string& address);
  // The desktop's Next (step 1) and Previous (step -1): the row beside the playing entry's in the
  // list it was played from, wrapping at the ends, plays. Nothing when there is none.
  void PlayNeighbour(int step);
  // Whether the list the playing entry came from has another entry to go to.
  bool HasNeighbour() const;
  // Stop as the user asks for it: everything stops and the sleep timer is turned off.
  void StopButtonClick();
  void spSkinSlider1Change();
  void ControlStatusCaption(const std::string& text);
  void ControlSongCaption(const std::string& text);
  // The status row's tooltip and accessible description: what made the station fail, as the
  // engine told it; empty for none. Any new status text clears it.
  void ShowStatusCause(const std::string& cause);
  void ControlStationCaption(const std::string& text);
  platform::LRESULT WndProc(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam);

  // Recording the radio station playing, from the tray menu, its row's context menu and Ctrl+R.
  void RecordToggle();
  // The recording, if any, ends; the mark goes.
  void StopRecording();
  void RecordingTrackWritten(const std::filesystem::path& path);
  void RecordingFailed(const std::string& reason);
  // The mark in the song row and the tray menu's entry, as the recording stands.
  void ShowRecordingMark();
  QString RecordCaption() const;
  bool IsRecording() const;
  // Whether the selected row of list is the radio station playing.
  bool IsPlayingRadioRow(const QTreeWidget* list) const;
  // Made on first use, on Audio.
  TRadioRecorder& Recorder();

  // The user's own stations on the Radio and TV tabs.
  void StationsInit();
  void ShowStationsEntry(QTreeWidget* list, StationsEntry entry);
  void SearchEditReturnPressed();
  void SearchFieldShortcut();
  void ListView1ItemActivated(QTreeWidgetItem* row);
  void ToggleFavourite();
  void DeleteFromEntry();
  void StationListContextMenu(QTreeWidget* list, const QPoint& position);
  void StationsListsChanged(awc::stations::StationTab tab, UserStationLists lists);
  void SearchAnswered(const awc::stations::RadioBrowserReply& reply);
  // The station of the list's selected row, catalog or user's own; none for no row or "more".
  std::optional<awc::stations::StoredStation> SelectedStation(const QTreeWidget* list) const;
  bool IsFavourite(const awc::stations::StoredStation& station) const;
  // The list of the Radio or TV tab, whichever is shown; null on the trailers tab.
  QTreeWidget* StationListOfTab() const;

  // The user's playlists on the Radio and TV tabs.
  void PlaylistsInit();
  // Main thread, at any time: reads the playlist (a path, a file:// URL or an http(s) address)
  // and adds its node once read.
  void OpenPlaylist(const std::string& file_or_url);
  TUserPlaylists& PlaylistReader();
  void PlaylistLoaded(std::shared_ptr<const awc::playlists::Playlist> playlist, PlaylistTabs tabs);
  void AddPlaylistNodesToTV();
  // Lists the entries of a playlist's node; false when node is not a playlist's.
  bool ShowPlaylistNode(QTreeWidget* list, const QTreeWidgetItem* node);
  // The station a playlist's row stands for; nothing for other rows.
  std::optional<awc::stations::StoredStation> PlaylistStation(const QTreeWidgetItem* row, bool radio) const;
  // The TV row that Play started, whose guide the status list follows; null for none.
  void PlayingChannelChanged(const QTreeWidgetItem* row);
  // What the guide says of the playing channel, in the status list and as the track's title.
  void ShowProgramme();

  // TV tab.
  void TVInit();
  void TVsTreeViewChange(QTreeWidgetItem* node);
  void spSkinPanel7Resize();
  void OnTimeEvent(QTimer* sender);
  void WindowsMediaPlayer1PlayStateChange(int new_state);
  void WindowsMediaPlayer1Error();

  // Movie Trailers tab.
  void MovieTrailersTreeViewChange(QTreeWidgetItem* node);
  void spSkinPanel10Resize();

 protected:
  bool event(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  QWidget* BuildRadioPage();
  QWidget* BuildTVPage();
  QWidget* BuildTrailersPage();
  QFrame* BuildBottomBar();
  void ConnectHandlers();
  void ConnectStationsHandlers();
  // The window's keys, wherever the focus is in it; each handler acts on the tab shown.
  void OnKeys(const QKeySequence& keys, std::function<void()> handler);
  void ConnectKeys();
  // Space on the lists and Enter on the site's link; true when the key was taken.
  bool KeyPressed(QObject* watched, QKeyEvent* event);
  // The names a screen reader gives the controls that show no caption of their own.
  void NameControls();
  // The tray menu's Show/Hide: brings the window back, or puts it away in the tray.
  void ToggleShown();
  void SetUpTray();
  // Stops the three players and tells the desktop; Play does this before it starts the new entry,
  // which keeps the sleep timer.
  void StopEverything();
  void PlayRadioStation(const awc::stations::StoredStation& station);
  // Where the entry playing came from; a list that shows another tree node forgets it.
  void SetPlayingPlace(QTreeWidget* list, QTreeWidgetItem* row);
  void ForgetPlayingPlace(const QTreeWidget* list);
  QTreeWidgetItem* NeighbourRow(int step) const;
  // The radio engine's, the TV player's and the trailers' volume.
  void SetEnginesVolume(int level);
  // The tray icon's tooltip, with the sleep timer's remaining time while it is on.
  void ShowSleepTimer();
  void LoadRadioGenres();
  void LoadRadioStations();
  bool IsActiveTab(const QString& caption) const;
  QTreeWidgetItem* StatusRow(int row) const;
  // The status list's height for the tab shown: both rows on the Radio tab, on the TV tab the
  // second only while it holds the guide's next programme.
  void FitStatusList();

  // The rows of the user's own stations in ListView1 and TVsSkinListView; children of the lists.
  TStationRows* radio_rows_;
  TStationRows* tv_rows_;
  // The rows of a playlist's node in the same lists; children of the lists.
  TListFiller* radio_playlist_rows_;
  TListFiller* tv_playlist_rows_;
  // What each of OpenPlaylists has for each tab, in the same order.
  std::vector<PlaylistTabs> open_playlist_tabs_;
  // The status row's text as bytes, so that a repeated text is recognised exactly.
  std::string status_text_;
  // The radio engine's cause of the failure it is about to report.
  std::string failure_cause_;
  // A buffering percentage is read out at most once a second, however often it changes.
  TAnnounceThrottle buffering_announcements_;
  // The playlist channel playing on the TV tab, and the timer for its next programme.
  std::optional<PlaylistItem> playing_channel_;
  QTimer* programme_timer_ = nullptr;
  // The TV channel last played, for the desktop's media controls when its player, after giving
  // up (which stops everything), plays it again by itself.
  QString tv_channel_name_;
  // The "Now: …" text last put in the status row, so that the row goes back to the player's status
  // once that programme is over, and only if nothing else has been shown there since.
  std::string programme_status_;
  // The tray menu's sleep timer choices, Off first; their data is the minutes.
  QActionGroup* sleep_choices_ = nullptr;
  QTimer* sleep_tick_ = nullptr;
  // The radio station Play started and its title as last told, for a recording.
  std::optional<awc::stations::StoredStation> radio_station_;
  std::string radio_title_;
  std::unique_ptr<TRadioRecorder> recorder_;
  // The list and the row index of the entry playing, for Next and Previous; null for none.
  QTreeWidget* playing_list_ = nullptr;
  int playing_index_ = -1;
  QString recording_status_;          // the mark's tooltip
  QAction* record_action_ = nullptr;  // in the tray menu
};
