// The Radio tab, and what the three tabs share: Play, Stop, volume and the status list.
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTreeWidget>
#include <algorithm>
#include <cstdint>

#include "app/ColumnFit.h"
#include "app/DisplayText.h"
#include "app/HandlerGuard.h"
#include "app/LogFormUnit.h"
#include "app/MovieTrailersUnit.h"
#include "app/NowPlaying.h"
#include "app/PackedCatalog.h"
#include "app/RowData.h"
#include "app/TVTreeUnit.h"
#include "app/Unit1.h"
#include "data/CatalogFields.h"
#include "data/TVDataUnit.h"
#include "data/TVTransferUnit.h"
#include "platform/browser/TWebBrowser.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVAudioUnit.h"
#include "playback/TVMediaPlayerUnit.h"
#include "playback/TVQTUnit.h"

namespace {

// The status while the engine fills its buffer, followed by the percentage.
constexpr char kBufferingStatus[] = "buffering... ";

QTreeWidgetItem* SelectedRow(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

void AddColumns(QTreeWidget* list, std::initializer_list<std::pair<const char*, int>> columns) {
  QStringList captions;
  for (const auto& column : columns) {
    captions.append(QString::fromLatin1(column.first));
  }
  list->setColumnCount(static_cast<int>(captions.size()));
  list->setHeaderLabels(captions);
  int index = 0;
  for (const auto& column : columns) {
    list->setColumnWidth(index++, column.second);
  }
}

void WriteLogEntry(TLogForm& log, const awc::stations::StoredStation& station) {
  log.Memo1->setPlainText(DisplayText(station.name) + QLatin1Char('\n') + DisplayText(station.stream_url));
}

}  // namespace

void TForm1::AudioInit() {
  // A repeated call keeps the existing engine, so the plain pointer in GlobalAudio, which owns
  // nothing, stays valid.
  if (!Audio) {
    Audio = std::make_unique<TVAudio>();
  }
  Audio->WindowHandle = MessageWindow;
  Audio->Init();
  GlobalAudio = Audio.get();
  {
    // The change handler runs once below even when the slider already stands at 50.
    const QSignalBlocker quiet(spSkinSlider1);
    spSkinSlider1->setValue(50);
  }
  // This reaches the engine, the media player control and the browser without a null check, so all
  // three must exist by now.
  spSkinSlider1Change();
}

void TForm1::ListView1Init() {
  AddColumns(ListView1, {{"Station :", 190}, {"Genres :", 160}, {"BitRate :", 60}});
  // The three widths need more than the list has beside its vertical scroll bar.
  KeepColumnsInView(ListView1, 1);
  AddColumns(TVsSkinListView, {{"Station :", 110}, {"Desctiption :", 270}});
  AddColumns(MovieTrailersListView, {{"Trailer :", 350}});
  ControlListView1->setColumnCount(3);
  // The captions are not shown; a screen reader reads them as the columns' names.
  ControlListView1->setHeaderLabels(
      {QStringLiteral("Row"), QStringLiteral("Field"), QStringLiteral("Value")});
  ControlListView1->setColumnWidth(0, 0);
  ControlListView1->setColumnWidth(1, 50);
  // The values end at the list's edge, where a longer one ends with an ellipsis.
  ControlListView1->header()->setSectionResizeMode(kStatusValueColumn, QHeaderView::Stretch);
  new QTreeWidgetItem(ControlListView1, {QString(), QStringLiteral("Status :"), QString()});
  new QTreeWidgetItem(ControlListView1, {QString(), QStringLiteral("Song :"), QString()});
}

void TForm1::LoadRadioGenres() {
  TVTreeView tree;
  const TVArr3Ptr genres = TVDataMng().ReadResource("RADIO_GETGENRES");
  tree.SetTreeView(TreeView1);
  // Group names become the roots and the values inside each group their children, so the tree is
  // two levels deep.
  for (int i = 0; i < genres->GroupCount(); ++i) {
    const std::string category = genres->GroupNameAt(i);
    TVTreeNode category_node = tree.AddRoot(category);
    const TVArr3Ptr genre_names = genres->GetGroup(category);
    for (int j = 0; j < genre_names->ValueCount(); ++j) {
      category_node.AddChild(genre_names->ValueAt(j));
    }
  }
}

void TForm1::LoadRadioStations() {
  TVTransfer transfer;
  // The first table holds the station records, keyed by a prefix and the station id; the second
  // lists the ids under each genre caption. TreeView1Change joins the two.
  RadioStations = ReadPackedCatalog(transfer, "RADIO_GETALLSTATIONS");
  RadioStationIds = TVDataMng().ReadResource("RADIO_GETALLSTATIONSIDS");
}

void TForm1::TreeView1Change(QTreeWidgetItem* node) {
  if (!RadioReady || node == nullptr) {
    return;
  }
  const StationsEntry entry = EntryOf(node);
  SearchEdit->setVisible(entry == StationsEntry::kSearch);
  if (entry != StationsEntry::kNone) {
    ShowStationsEntry(ListView1, entry);
    return;
  }
  if (ShowPlaylistNode(ListView1, node)) return;
  ListView1->clear();
  const TVArr3Ptr ids = RadioStationIds->GetGroup(NodeCaption(node));
  if (!ids) {
    return;
  }
  GenreStations = std::make_shared<TVArr3>();
  for (int i = 0; i < ids->ValueCount(); ++i) {
    // An id that names no station would give a row without a record: it is left out.
    if (const TVArr3Ptr record =
            RadioStations->GetGroup(catalog_field::kStationIdPrefix + ids->GetValue(i))) {
      GenreStations->AppendGroup(record);
    }
  }
  AddRecordRows(ListView1, *GenreStations, [](const TVArr3& record) {
    return QStringList{DisplayText(record.GetValue(catalog_field::kStation)),
                       DisplayText(record.GetValue(catalog_field::kGenres)),
                       DisplayText(record.GetValue(catalog_field::kBitrate))};
  });
}

void TForm1::PlayButtonClick() {
  if (IsActiveTab(TrailersCaption)) {
    PlayFromList(MovieTrailersListView);
  } else if (IsActiveTab(TVCaption)) {
    PlayFromList(TVsSkinListView);
  } else if (IsActiveTab(RadioCaption)) {
    PlayFromList(ListView1);
  } else {
    PlayFromList(nullptr);
  }
}

void TForm1::PlayFromList(QTreeWidget* list) {
  StopEverything();
  bool played = false;
  if (list == MovieTrailersListView) {
    if (QTreeWidgetItem* row = SelectedRow(MovieTrailersListView); row && TrailerPlayer) {
      TrailerPlayer->URL = RowRecord(row)->GetValue(catalog_field::kUrl);
      TrailerPlayer->Play();
      SetPlayingPlace(list, row);
      NowPlaying->Started(TNowPlaying::Source::Trailer, row->text(0), DisplayText(TrailerPlayer->URL));
      played = true;
    }
  }
  if (list == TVsSkinListView) {
    if (const auto station = SelectedStation(TVsSkinListView)) {
      WriteLogEntry(*LogForm, *station);
      MediaPlayer->JudgeVersion();
      if (!MediaPlayer->Supported) {
        MediaPlayerOldVersionDialogForm->exec();
      }
      MediaPlayer->URL = station->stream_url;
      MediaPlayer->Play();
      tv_channel_name_ = DisplayText(station->name);
      SetPlayingPlace(list, SelectedRow(list));
      NowPlaying->Started(TNowPlaying::Source::TV, tv_channel_name_, DisplayText(station->stream_url));
      PlayingChannelChanged(SelectedRow(TVsSkinListView));
      Stations->AddPlayed(*station);
      played = true;
    }
  }
  if (list == ListView1) {
    if (const auto station = SelectedStation(ListView1)) {
      SetPlayingPlace(list, SelectedRow(list));
      PlayRadioStation(*station);
      played = true;
    }
  }
  if (!played) {
    ControlStatusCaption("Stopped. Please choose station/track from the list above.");
  }
  ShowRecordingMark();
}

void TForm1::PlayRadioStation(const awc::stations::StoredStation& station) {
  WriteLogEntry(*LogForm, station);
  Audio->Play(station.stream_url);
  radio_station_ = station;
  NowPlaying->Started(TNowPlaying::Source::Radio, DisplayText(station.name), DisplayText(station.stream_url),
                      station.favicon_url);
  // The directory asks players to count each play of its stations.
  if (!station.directory_id.empty()) Stations->CountPlay(station.directory_id);
  Stations->AddPlayed(station);
}

void TForm1::PlayAddress(const std::string& address) {
  StopEverything();
  awc::stations::StoredStation station;
  station.tab = awc::stations::StationTab::kRadio;
  station.name = address;
  station.stream_url = address;
  PlayRadioStation(station);
  ShowRecordingMark();
}

void TForm1::SetPlayingPlace(QTreeWidget* list, QTreeWidgetItem* row) {
  playing_list_ = row == nullptr ? nullptr : list;
  playing_index_ = row == nullptr ? -1 : list->indexOfTopLevelItem(row);
}

void TForm1::ForgetPlayingPlace(const QTreeWidget* list) {
  if (list == playing_list_) SetPlayingPlace(nullptr, nullptr);
}

bool TForm1::HasNeighbour() const { return NeighbourRow(1) != nullptr; }

QTreeWidgetItem* TForm1::NeighbourRow(int step) const {
  if (playing_list_ == nullptr) return nullptr;
  const int count = playing_list_->topLevelItemCount();
  // The place is kept by its index: a list refilled for the same entry (Recently Played after a
  // play) has new rows, in much the same order.
  int index = std::min(playing_index_, count - 1);
  // The list wraps at its ends; the row that fetches a further page of a search is no entry.
  for (int tried = 1; tried < count; ++tried) {
    index = ((index + step) % count + count) % count;
    QTreeWidgetItem* row = playing_list_->topLevelItem(index);
    if (RowStation(row) != kMoreRow) return row;
  }
  return nullptr;
}

void TForm1::PlayNeighbour(int step) {
  QTreeWidgetItem* row = NeighbourRow(step);
  if (row == nullptr) return;
  QTreeWidget* list = playing_list_;
  list->setCurrentItem(row);
  PlayFromList(list);
}

void TForm1::StopButtonClick() {
  StopEverything();
  SleepTimerChoose(0);
}

void TForm1::StopEverything() {
  SetPlayingPlace(nullptr, nullptr);
  radio_station_.reset();
  radio_title_.clear();
  StopRecording();
  ControlStatusCaption("Stopped");
  ControlStationCaption("");
  ControlSongCaption("");
  Audio->Stop();
  MediaPlayer->Stop();
  if (TrailerPlayer) {
    TrailerPlayer->Stop();
  }
  NowPlaying->Stopped();
}

void TForm1::spSkinSlider1Change() {
  const int position = spSkinSlider1->value();
  // A move during the sleep timer's fade goes on fading from the new position.
  SetEnginesVolume(SleepTimer.FadeLevel(position));
  VolumeStatic->setText(QString::number(position) + QLatin1Char('%'));
}

void TForm1::SetEnginesVolume(int level) {
  Audio->SetVolume(level);
  // The radio engine's volume is the output's, which TV and trailers play through too.
  WindowsMediaPlayer1->setOutputVolume(level);
  MovieTrailersWebBrowser1->SetMediaVolume(level);
}

// topLevelItem gives null for a row that does not exist, so the caption methods do nothing until
// ListView1Init has added the rows.
QTreeWidgetItem* TForm1::StatusRow(int row) const { return ControlListView1->topLevelItem(row); }

void TForm1::ControlStatusCaption(const std::string& text) {
  QTreeWidgetItem* row = StatusRow(0);
  if (row == nullptr || text == status_text_) {
    return;
  }
  status_text_ = text;
  row->setText(kStatusValueColumn, DisplayText(text));
  // A cause belongs to the failure it was shown with.
  ShowStatusCause("");
  const bool buffering = text.starts_with(kBufferingStatus);
  if (!buffering || buffering_announcements_.Due(std::chrono::steady_clock::now())) {
    AnnounceCell(ControlListView1, 0, kStatusValueColumn);
  }
}

void TForm1::ShowStatusCause(const std::string& cause) {
  QTreeWidgetItem* row = StatusRow(0);
  if (row == nullptr) return;
  const QVariant shown = cause.empty() ? QVariant() : QVariant(DisplayText(cause));
  // The row tells of a change only when there is one.
  if (row->data(kStatusValueColumn, Qt::ToolTipRole) == shown) return;
  row->setData(kStatusValueColumn, Qt::ToolTipRole, shown);
  row->setData(kStatusValueColumn, Qt::AccessibleDescriptionRole, shown);
}

void TForm1::ControlSongCaption(const std::string& text) {
  if (QTreeWidgetItem* row = StatusRow(1)) {
    const QString shown = DisplayText(text);
    const bool changed = shown != row->text(kStatusValueColumn);
    row->setText(kStatusValueColumn, shown);
    NowPlaying->SetTitle(shown);
    if (changed) AnnounceCell(ControlListView1, 1, kStatusValueColumn);
  }
}

void TForm1::ControlStationCaption(const std::string&) {}

platform::LRESULT TForm1::WndProc(unsigned msg, platform::WPARAM wParam, platform::LPARAM lParam) {
  if (msg != WM_AUDIO_NOTIFY) {
    return 0;
  }
  // The sender frees the text as soon as this returns: it is copied before anything else.
  const auto text = [lParam] {
    const char* bytes = reinterpret_cast<const char*>(lParam);
    return bytes == nullptr ? std::string() : std::string(bytes);
  };
  RunHandler([&] {
    switch (wParam) {
      case kAudioConnecting:
        ControlStatusCaption("connecting...");
        ControlSongCaption("");
        ControlStationCaption("");
        break;
      case kAudioFailureCause:
        failure_cause_ = text();
        break;
      case kAudioFailed:
        ControlStatusCaption("temporary unavailable");
        ShowStatusCause(failure_cause_);
        failure_cause_.clear();
        NowPlaying->Ended(TNowPlaying::Source::Radio);
        break;
      case kAudioNoDevice:
        ControlStatusCaption("no sound device");
        NowPlaying->Ended(TNowPlaying::Source::Radio);
        break;
      case kAudioBuffering:
        // After a failure the engine goes on trying: buffering is the station answering again.
        NowPlaying->Resumed(TNowPlaying::Source::Radio);
        ControlStatusCaption(kBufferingStatus + std::to_string(static_cast<std::int32_t>(lParam)) + "%");
        break;
      case kAudioStationName:
        ControlStatusCaption(text());
        break;
      case kAudioBitrate:
      case kAudioStationInfo:
      case kAudioDownloadStatus:
        ControlStationCaption(text());
        break;
      case kAudioSongInfo:
        ControlSongCaption(text());
        break;
      case kAudioTitle:
        radio_title_ = text();
        ControlSongCaption(radio_title_);
        break;
      default:
        break;
    }
  });
  return 0;
}
