// The user's playlists on the Radio and TV tabs, and the programme guide of the channel that plays:
// "Now: …" in the status row once the channel plays, "Next: …" in the row below it, which the TV
// tab leaves unused, and the programme as the track's title for the desktop's media controls.
#include <QFile>
#include <QTimer>
#include <QUrl>
#include <QTreeWidget>

#include "app/DisplayText.h"
#include "app/ListFiller.h"
#include "app/NowPlaying.h"
#include "app/PlaylistRows.h"
#include "app/Unit1.h"
#include "platform/mediaplayer/TWindowsMediaPlayer.h"

using awc::stations::StationTab;
using awc::stations::StoredStation;

namespace {

// A file:// URL (as a file manager passes files) as its local path; any other place as it is.
std::string PathOrAddress(const std::string& file_or_url) {
  const QUrl url(QString::fromStdString(file_or_url));
  return url.isLocalFile() ? QFile::encodeName(url.toLocalFile()).toStdString() : file_or_url;
}

std::chrono::sys_seconds Now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

}  // namespace

void TForm1::PlaylistsInit() {
  programme_timer_ = new QTimer(this);
  programme_timer_->setSingleShot(true);
  // Main thread, from the event loop: the programme on the playing channel has changed.
  connect(programme_timer_, &QTimer::timeout, this, [this] { ShowProgramme(); });
  // Main thread: a channel that starts, stops or ends shows or hides the guide's next programme.
  connect(NowPlaying, &TNowPlaying::Changed, this, [this] { FitStatusList(); });
  for (const std::string& source : PlaylistSources) OpenPlaylist(source);
  for (const std::string& source : GuideSources) PlaylistReader().OpenGuide(PathOrAddress(source));
}

// Made with the first playlist or guide: a user who opens none has none of its threads.
TUserPlaylists& TForm1::PlaylistReader() {
  if (!Playlists) {
    Playlists = std::make_unique<TUserPlaylists>(TUserPlaylists::Handlers{
        .playlist_loaded = [this](std::shared_ptr<const awc::playlists::Playlist> playlist,
                                  PlaylistTabs tabs) { PlaylistLoaded(std::move(playlist), std::move(tabs)); },
        .status = [this](const std::string& text) { ControlStatusCaption(text); },
        .guides_changed = [this] { ShowProgramme(); },
    });
  }
  return *Playlists;
}

void TForm1::OpenPlaylist(const std::string& file_or_url) {
  PlaylistReader().OpenPlaylist(PathOrAddress(file_or_url));
}

void TForm1::PlaylistLoaded(std::shared_ptr<const awc::playlists::Playlist> playlist, PlaylistTabs tabs) {
  const auto index = static_cast<std::uint32_t>(OpenPlaylists.size());
  OpenPlaylists.push_back(std::move(playlist));
  open_playlist_tabs_.push_back(std::move(tabs));
  AddPlaylistNode(TreeView1, *OpenPlaylists.back(), open_playlist_tabs_.back().radio, index);
  // The TV tree is made on the tab's first visit, which adds the playlists open by then.
  if (TVLoaded) AddPlaylistNode(TVsTreeView, *OpenPlaylists.back(), open_playlist_tabs_.back().tv, index);
}

void TForm1::AddPlaylistNodesToTV() {
  for (std::uint32_t i = 0; i < OpenPlaylists.size(); ++i) {
    AddPlaylistNode(TVsTreeView, *OpenPlaylists[i], open_playlist_tabs_[i].tv, i);
  }
}

bool TForm1::ShowPlaylistNode(QTreeWidget* list, const QTreeWidgetItem* node) {
  const std::optional<PlaylistItem> item = PlaylistItemOf(node);
  if (!item) return false;
  const bool radio = list == ListView1;
  std::shared_ptr<const awc::playlists::Playlist> playlist = OpenPlaylists[item->playlist];
  auto entries = std::make_shared<const std::vector<std::uint32_t>>(
      EntriesOfNode(*playlist, item->item, radio, open_playlist_tabs_[item->playlist].Of(radio)));
  list->clear();
  // A group of tens of thousands of channels is listed a chunk at a time.
  (radio ? radio_playlist_rows_ : tv_playlist_rows_)
      ->Fill(entries->size(),
             [playlist = std::move(playlist), entries, index = item->playlist, radio](std::size_t i) {
               return PlaylistRow(*playlist, index, (*entries)[i], radio);
             });
  return true;
}

std::optional<StoredStation> TForm1::PlaylistStation(const QTreeWidgetItem* row, bool radio) const {
  const std::optional<PlaylistItem> item = PlaylistItemOf(row);
  if (!item) return std::nullopt;
  const awc::playlists::Playlist& playlist = *OpenPlaylists[item->playlist];
  const awc::playlists::PlaylistEntry entry = playlist.Entry(item->item);
  return StoredStation{
      .tab = radio ? StationTab::kRadio : StationTab::kTv,
      .name = std::string(entry.name),
      .stream_url = std::string(entry.address),
      .genre = entry.group == awc::playlists::Playlist::kNoGroup ? std::string() : playlist.Groups()[entry.group],
      .bitrate_kbps = 0,
      .directory_id = {},
      .listed = true,
      .favicon_url = std::string(entry.logo),
  };
}

void TForm1::PlayingChannelChanged(const QTreeWidgetItem* row) {
  playing_channel_ = row ? PlaylistItemOf(row) : std::nullopt;
  ShowProgramme();
}

void TForm1::ShowProgramme() {
  programme_timer_->stop();
  if (!Playlists || !playing_channel_ || !NowPlaying->IsPlaying() || NowPlaying->PlayingSource() != TNowPlaying::Source::TV) return;
  const awc::playlists::PlaylistEntry entry =
      OpenPlaylists[playing_channel_->playlist]->Entry(playing_channel_->item);
  const ProgrammeNow programme = Playlists->ProgrammeOf(entry, Now());
  // The status row is the player's until the channel plays.
  if (WindowsMediaPlayer1->playState() == TWMPPlayState::Playing) {
    if (!programme.now_text.empty()) {
      ControlStatusCaption(programme.now_text);
    } else if (!programme_status_.empty() && status_text_ == programme_status_) {
      ControlStatusCaption(WindowsMediaPlayer1->status().toStdString());
    }
    programme_status_ = programme.now_text;
  }
  if (QTreeWidgetItem* row = StatusRow(1)) row->setText(kStatusValueColumn, DisplayText(programme.next_text));
  FitStatusList();
  NowPlaying->SetTitle(DisplayText(programme.title));
  if (programme.changes_at) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*programme.changes_at - Now());
    programme_timer_->start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT32_MAX)));
  }
}
