// The TV tab: its catalog, the channel list, the media player control and its events.
#include <QTimer>
#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/NowPlaying.h"
#include "app/PackedCatalog.h"
#include "app/RowData.h"
#include "app/TVTreeUnit.h"
#include "app/Unit1.h"
#include "core/TVCommonUnit.h"
#include "data/CatalogFields.h"
#include "data/TVTransferUnit.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"
#include "playback/TVMediaPlayerUnit.h"

namespace {

constexpr int kRefitDelayMs = 100;
const QRect kNoClip(0, 0, 32767, 32767);

}  // namespace

void TForm1::TVInit() {
  if (TVLoaded) {
    return;
  }
  TVTreeView tree;
  TVTransfer transfer;
  TVGenres = ReadPackedCatalog(transfer, "TV_GETGENRES");
  // Both tables are read before the tree is filled, so a load that fails and is tried again on
  // the next visit cannot leave the genres in the tree twice.
  TVStations = ReadPackedCatalog(transfer, "TV_GETALLSTATIONS");
  tree.SetTreeView(TVsTreeView);
  for (int i = 0; i < TVGenres->ValueCount(); ++i) {
    tree.AddRoot(TVGenres->GetValue(i));
  }
  AddStationsEntry(TVsTreeView, StationsEntry::kFavourites);
  AddStationsEntry(TVsTreeView, StationsEntry::kRecentlyPlayed);
  AddPlaylistNodesToTV();
  TVGenreStations = std::make_shared<TVArr3>();
  FileByGenre(*TVGenreStations, *TVGenres, *TVStations, catalog_field::kGenre);
  TVLoaded = true;
}

void TForm1::TVsTreeViewChange(QTreeWidgetItem* node) {
  if (node == nullptr || !TVGenreStations) {
    return;
  }
  if (const StationsEntry entry = EntryOf(node); entry != StationsEntry::kNone) {
    ShowStationsEntry(TVsSkinListView, entry);
    return;
  }
  if (ShowPlaylistNode(TVsSkinListView, node)) return;
  const TVArr3Ptr genre = TVGenreStations->GetGroup(NodeCaption(node));
  if (!genre) {
    return;
  }
  TVsSkinListView->clear();
  AddRecordRows(TVsSkinListView, *genre, [](const TVArr3& record) {
    return QStringList{DisplayText(record.GetValue(catalog_field::kStation)),
                       DisplayText(record.GetValue(catalog_field::kDescription))};
  });
}

void TForm1::spSkinPanel7Resize() {
  if (WindowsMediaPlayer1->isHidden()) {
    return;
  }
  // Each resize gets its own one-shot timer, which goes once it has refitted the control.
  auto* timer = new QTimer(this);
  timer->setInterval(kRefitDelayMs);
  // Main thread, from the event loop.
  connect(timer, &QTimer::timeout, this, [this, timer] { OnTimeEvent(timer); });
  timer->start();
}

void TForm1::OnTimeEvent(QTimer* sender) {
  WindowsMediaPlayer1->SetObjectRects(WindowsMediaPlayer1->geometry(), kNoClip);
  sender->stop();
  sender->deleteLater();
}

void TForm1::WindowsMediaPlayer1PlayStateChange(int new_state) {
  ControlStatusCaption(WindowsMediaPlayer1->status().toStdString());
  // Playing with nothing playing: a live channel's player is back by itself after its give-up.
  if (new_state == static_cast<int>(TWMPPlayState::Playing) && !NowPlaying->IsPlaying()) {
    NowPlaying->Started(TNowPlaying::Source::TV, tv_channel_name_, DisplayText(MediaPlayer->URL));
  }
  if (new_state == static_cast<int>(TWMPPlayState::Playing)) ShowProgramme();
  if (new_state == static_cast<int>(TWMPPlayState::Stopped) ||
      new_state == static_cast<int>(TWMPPlayState::MediaEnded)) {
    NowPlaying->Ended(TNowPlaying::Source::TV);
  }
}

void TForm1::WindowsMediaPlayer1Error() {
  TWMPError* errors = WindowsMediaPlayer1->Error();
  if (errors->errorCount() <= 0) {
    return;
  }
  const std::string description = errors->Item(0).errorDescription.toStdString();
  StopButtonClick();
  ControlStatusCaption(description);
}
