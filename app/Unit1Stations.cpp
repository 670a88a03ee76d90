// The user's own stations on the Radio and TV tabs: Favourites, Recently Played and the directory
// search, with the search field, Ctrl+F, Ctrl+D, Delete and the rows' context menu.
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <charconv>

#include "app/DisplayText.h"
#include "app/HandlerGuard.h"
#include "app/StationRows.h"
#include "app/Unit1.h"
#include "data/CatalogFields.h"
#include "platform/dialogs/PlatformDialogs.h"
#include "stations/StationStoreFile.h"

using awc::stations::StationTab;
using awc::stations::StoredStation;

namespace {

std::int64_t Kbps(const std::string& text) {
  std::int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// A catalog record as the store keeps it; a TV channel keeps its description as its genre.
StoredStation StoredFromRecord(StationTab tab, const TVArr3& record) {
  const bool radio = tab == StationTab::kRadio;
  return {.tab = tab,
          .name = record.GetValue(catalog_field::kStation),
          .stream_url = record.GetValue(catalog_field::kUrl),
          .genre = record.GetValue(radio ? catalog_field::kGenres : catalog_field::kDescription),
          .bitrate_kbps = radio ? Kbps(record.GetValue(catalog_field::kBitrate)) : 0,
          .directory_id = {},
          .listed = true,
          .favicon_url = {}};
}

QTreeWidgetItem* SelectedRowOf(const QTreeWidget* list) {
  const QList<QTreeWidgetItem*> selected = list->selectedItems();
  return selected.isEmpty() ? nullptr : selected.first();
}

}  // namespace

void TForm1::StationsInit() {
  for (const StationsEntry entry :
       {StationsEntry::kFavourites, StationsEntry::kRecentlyPlayed, StationsEntry::kSearch}) {
    AddStationsEntry(TreeView1, entry);
  }
  TUserStations::Handlers handlers{
      .lists_changed = [this](StationTab tab,
                              UserStationLists lists) { StationsListsChanged(tab, std::move(lists)); },
      .last_search_loaded =
          [this](awc::stations::DirectorySearch search) {
            StationsLoaded = true;
            // A search asked for before the store's lists arrived is newer than the one it kept.
            if (!SearchQuery.text.empty()) return;
            SearchEdit->setText(DisplayText(search.text));
            SearchQuery = {search.text, 0};
            LastSearch = std::move(search);
            if (EntryOf(TreeView1->currentItem()) == StationsEntry::kSearch) {
              ShowStationsEntry(ListView1, StationsEntry::kSearch);
            }
          },
      .search_answered = [this](awc::stations::RadioBrowserReply reply) { SearchAnswered(reply); },
      .open_message = [](const std::string& text) { platform::ShowMessage(text); },
      .store_error = [this](const std::string& text) { ControlStatusCaption(text); },
  };
  Stations = std::make_unique<TUserStations>(
      StationStorePath.empty() ? awc::stations::DefaultStationStorePath() : StationStorePath, DirectoryUrl,
      std::move(handlers));
}

void TForm1::ShowStationsEntry(QTreeWidget* list, StationsEntry entry) {
  // The store opens when one of its lists is first shown; until its lists arrive they are empty.
  Stations->Open();
  const bool radio = list == ListView1;
  const UserStationLists& lists = radio ? RadioLists : TVLists;
  // The station chosen before stays chosen where it is still listed, as after a play moved it.
  (radio ? radio_rows_ : tv_rows_)
      ->Show(entry == StationsEntry::kFavourites       ? lists.favourites
             : entry == StationsEntry::kRecentlyPlayed ? lists.recently_played
                                                       : LastSearch.stations,
             entry == StationsEntry::kSearch && SearchHasMore, SelectedStation(list));
}

void TForm1::SearchEditReturnPressed() {
  const std::string text = SearchEdit->text().trimmed().toStdString();
  if (text.empty()) return;
  SearchQuery = {text, 0};
  Stations->Search(SearchQuery);
}

void TForm1::SearchFieldShortcut() {
  if (!IsActiveTab(RadioCaption)) return;
  TreeView1->setCurrentItem(FindEntry(TreeView1, StationsEntry::kSearch));
  SearchEdit->setFocus(Qt::ShortcutFocusReason);
  SearchEdit->selectAll();
}

void TForm1::ListView1ItemActivated(QTreeWidgetItem* row) {
  if (row == nullptr) return;
  // Enter (or a double click) on a station plays it; on the "more" row it fetches the next page.
  if (RowStation(row) == kMoreRow) {
    Stations->Search(SearchQuery.NextPage());
  } else {
    PlayButtonClick();
  }
}

void TForm1::SearchAnswered(const awc::stations::RadioBrowserReply& reply) {
  std::vector<StoredStation> page;
  if (reply.page.status != awc::stations::RadioBrowserStatus::kOk) {
    ControlStatusCaption(awc::stations::RadioBrowserStatusText(reply.page.status));
    LastSearch = {reply.query.text, {}};
    SearchHasMore = false;
  } else {
    if (reply.query.offset == 0) LastSearch = {reply.query.text, {}};
    for (const auto& station : reply.page.stations) page.push_back(StoredFromDirectory(station));
    LastSearch.stations.insert(LastSearch.stations.end(), page.begin(), page.end());
    SearchQuery = reply.query;
    SearchHasMore = reply.page.has_more;
    Stations->KeepSearch(reply.query, page);
  }
  if (EntryOf(TreeView1->currentItem()) != StationsEntry::kSearch) return;
  // A next page goes under the rows already shown, which stay as they are.
  if (!page.empty() && reply.query.offset > 0 &&
      radio_rows_->Stations().size() + page.size() == LastSearch.stations.size()) {
    radio_rows_->Append(page, SearchHasMore);
  } else {
    ShowStationsEntry(ListView1, StationsEntry::kSearch);
  }
}

void TForm1::StationsListsChanged(StationTab tab, UserStationLists lists) {
  const bool radio = tab == StationTab::kRadio;
  (radio ? RadioLists : TVLists) = std::move(lists);
  QTreeWidget* tree = radio ? TreeView1 : TVsTreeView;
  const StationsEntry entry = EntryOf(tree->currentItem());
  if (entry == StationsEntry::kFavourites || entry == StationsEntry::kRecentlyPlayed) {
    ShowStationsEntry(radio ? ListView1 : TVsSkinListView, entry);
  }
}

std::optional<StoredStation> TForm1::SelectedStation(const QTreeWidget* list) const {
  const QTreeWidgetItem* row = SelectedRowOf(list);
  if (row == nullptr) return std::nullopt;
  const bool radio = list == ListView1;
  if (std::optional<StoredStation> station = PlaylistStation(row, radio)) return station;
  if (const std::optional<int> index = RowStation(row)) {
    const std::vector<StoredStation>& shown = (radio ? radio_rows_ : tv_rows_)->Stations();
    if (*index < 0 || static_cast<std::size_t>(*index) >= shown.size()) return std::nullopt;
    return shown[*index];
  }
  const TVArr3* record = RowRecord(row);
  if (record == nullptr) return std::nullopt;
  return StoredFromRecord(radio ? StationTab::kRadio : StationTab::kTv, *record);
}

bool TForm1::IsFavourite(const StoredStation& station) const {
  const auto& favourites = (station.tab == StationTab::kRadio ? RadioLists : TVLists).favourites;
  return std::any_of(favourites.begin(), favourites.end(),
                     [&station](const StoredStation& kept) { return SameStation(kept, station); });
}

QTreeWidget* TForm1::StationListOfTab() const {
  if (IsActiveTab(RadioCaption)) return ListView1;
  return IsActiveTab(TVCaption) ? TVsSkinListView : nullptr;
}

void TForm1::ToggleFavourite() {
  const QTreeWidget* list = StationListOfTab();
  const std::optional<StoredStation> station = list ? SelectedStation(list) : std::nullopt;
  // The store decides, as the lists shown may not have arrived yet.
  if (station) Stations->ToggleFavourite(*station);
}

void TForm1::DeleteFromEntry() {
  const QTreeWidget* list = StationListOfTab();
  const std::optional<StoredStation> station = list ? SelectedStation(list) : std::nullopt;
  if (!station) return;
  const StationsEntry entry = EntryOf((list == ListView1 ? TreeView1 : TVsTreeView)->currentItem());
  if (entry == StationsEntry::kFavourites) Stations->RemoveFavourite(*station);
  if (entry == StationsEntry::kRecentlyPlayed) Stations->RemovePlayed(*station);
}

void TForm1::StationListContextMenu(QTreeWidget* list, const QPoint& position) {
  QTreeWidgetItem* row = list->itemAt(position);
  if (row == nullptr) return;
  list->setCurrentItem(row);
  // Its lists arrive while the menu is read, for the next menu's caption.
  Stations->Open();
  const std::optional<StoredStation> station = SelectedStation(list);
  // The menu acts on the tab's list, as Ctrl+D does.
  if (!station) return;
  auto* menu = new QMenu(list);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  // Main thread, from the menu.
  menu->addAction(
      IsFavourite(*station) ? QStringLiteral("Remove from Favourites") : QStringLiteral("Add to Favourites"),
      this, [this] { RunHandler([this] { ToggleFavourite(); }); });
  if (IsPlayingRadioRow(list)) {
    menu->addAction(RecordCaption(), this, [this] { RunHandler([this] { RecordToggle(); }); });
  }
  menu->popup(list->viewport()->mapToGlobal(position));
}
