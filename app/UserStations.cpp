/*
 * Stands between the window and the station store, journal and online directory. Store work is
 * queued on one worker thread, and its results are posted to the main thread, where the handlers
 * run. The opening is queued ahead of the first job that needs the store, so such jobs can use it
 * without a check. Plays made before that go to a journal, which the opening takes in. Directory
 * replies come to the main thread first, and those that refresh stored stations go back to the
 * worker.
 */
#include "app/UserStations.h"

#include "stations/SrvResolver.h"

using awc::stations::StationStore;
using awc::stations::StationTab;
using awc::stations::StoredStation;

StoredStation StoredFromDirectory(const awc::stations::RadioBrowserStation& station) {
  std::string genre;
  // Tags "jazz" and "blues" give "jazz, blues"; no tags give an empty genre.
  for (const std::string& tag : station.tags) genre += (genre.empty() ? "" : ", ") + tag;
  return {.tab = StationTab::kRadio,
          .name = station.name,
          .stream_url = station.StreamUrl(),
          .genre = genre,
          .bitrate_kbps = station.bitrate,
          .directory_id = station.uuid,
          .listed = true,
          .favicon_url = station.favicon};
}

TUserStations::TUserStations(std::string store_path, std::optional<std::string> directory_url,
                             Handlers handlers)
    : handlers_(std::move(handlers)),
      store_path_(std::move(store_path)),
      journal_(awc::stations::PlayJournalPath(store_path_)),
      mirrors_(awc::stations::RadioBrowserMirrors::ForRun(
          awc::stations::DirectoryOverride(directory_url),
          std::make_shared<awc::stations::LibresolvSrvResolver>())) {}

// The thread starts with the first job. There is no lock here, so this is for the main thread
// only.
TJobThread& TUserStations::Worker() {
  if (!worker_) worker_ = std::make_unique<TJobThread>();
  return *worker_;
}

// The flag means that the opening has been queued, not that it is done. Jobs queued afterwards
// still find the store open, as they run behind it.
void TUserStations::Open() {
  if (open_) return;
  open_ = true;
  Worker().Queue([this] { OpenStore(); });
}

void TUserStations::QueueOnStore(std::function<void()> job) {
  Open();
  Worker().Queue(std::move(job));
}

// The directory's threads start with the first call that needs them: a user who never searches
// and keeps no directory station has none.
awc::stations::RadioBrowserSearcher& TUserStations::Searcher() {
  if (!searcher_) {
    // Searcher's thread: the reply goes on to the main thread, where a superseded one is dropped.
    searcher_ = std::make_unique<awc::stations::RadioBrowserSearcher>(
        mirrors_, [this](awc::stations::RadioBrowserReply reply) {
          mailbox_.Post([this, reply = std::move(reply)]() mutable { Answered(std::move(reply)); });
        });
  }
  return *searcher_;
}

TUserStations::~TUserStations() = default;

// Runs on the worker, once. The journal is taken in before the lists are read, so the first lists
// sent already hold those plays.
void TUserStations::OpenStore() {
  store_ = std::make_unique<StationStore>(store_path_);
  if (!store_->OpenMessage().empty()) {
    mailbox_.Post([this, text = store_->OpenMessage()] { handlers_.open_message(text); });
  }
  if (const std::vector<awc::stations::JournalPlay> plays = journal_.Read(); !plays.empty()) {
    std::vector<StoredStation> played;
    for (const auto& play : plays) played.push_back(play.station);
    // A store that cannot keep them leaves them in the journal for a run that can. A kill between
    // the commit and the removal takes them in again at the next open, which changes nothing.
    if (store_->AddPlayedInOrder(played).Ok()) journal_.Remove();
  }
  SendLists(StationTab::kRadio);
  SendLists(StationTab::kTv);
  kept_search_ = store_->LastSearch().value;
  mailbox_.Post([this, search = kept_search_]() mutable { handlers_.last_search_loaded(std::move(search)); });
  const auto ids = store_->DirectoryIds();
  // Posted, because the searcher is created and used on the main thread. With no directory
  // stations stored, it is not created here.
  if (!ids.value.empty()) mailbox_.Post([this, ids = ids.value] { Searcher().LookUp(ids); });
}

void TUserStations::SendLists(StationTab tab) {
  UserStationLists lists{store_->Favourites(tab).value, store_->RecentlyPlayed(tab).value};
  mailbox_.Post(
      [this, tab, lists = std::move(lists)]() mutable { handlers_.lists_changed(tab, std::move(lists)); });
}

void TUserStations::Report(const std::string& error) {
  if (error.empty()) return;
  mailbox_.Post([this, error] { handlers_.store_error(error); });
}

// Runs on the worker. The ids asked for go along with the answers so that missing ones can be
// told: asked for a and b and given only a, the store learns that b is gone.
void TUserStations::Refresh(const std::vector<std::string>& asked,
                            const awc::stations::RadioBrowserPage& page) {
  std::vector<StoredStation> current;
  for (const auto& station : page.stations) current.push_back(StoredFromDirectory(station));
  Report(store_->RefreshFromDirectory(asked, current).error);
  SendLists(StationTab::kRadio);
  SendLists(StationTab::kTv);
}

// A reply can only come from the searcher, so the pointer is set. A failed search is still passed
// on, for the window to show its status; a failed lookup is dropped.
void TUserStations::Answered(awc::stations::RadioBrowserReply reply) {
  if (!searcher_->IsLatest(reply.request_id)) return;
  if (reply.kind == awc::stations::RadioBrowserRequestKind::kSearch) {
    handlers_.search_answered(std::move(reply));
  } else if (reply.page.status == awc::stations::RadioBrowserStatus::kOk) {
    // Only a reply that was read says which stations are gone.
    QueueOnStore([this, reply = std::move(reply)] { Refresh(reply.uuids, reply.page); });
  }
}

// Runs one store method on the worker, then sends the lists of the station's tab, also after an
// error, so the window shows what the store really holds.
void TUserStations::Apply(Change change, const StoredStation& station) {
  QueueOnStore([this, change, station] {
    Report(((*store_).*change)(station).error);
    SendLists(station.tab);
  });
}

void TUserStations::RemoveFavourite(const StoredStation& station) {
  Apply(&StationStore::RemoveFavourite, station);
}
// The choice is made on the worker, where jobs run in turn: of two quick toggles, the second sees
// what the first did and undoes it. If the store cannot answer, nothing is changed.
void TUserStations::ToggleFavourite(const StoredStation& station) {
  QueueOnStore([this, station] {
    const awc::stations::StoreAnswer<bool> kept = store_->IsFavourite(station);
    if (!kept.Ok()) return Report(kept.error);
    Report((kept.value ? store_->RemoveFavourite(station) : store_->AddFavourite(station)).error);
    SendLists(station.tab);
  });
}

// Until something else opens the store, a play is only appended to the journal, so playing a
// station does not open it.
void TUserStations::AddPlayed(const StoredStation& station) {
  if (open_) return Apply(&StationStore::AddPlayed, station);
  // The time is taken here, at the play, however long the worker takes to come to it.
  Worker().Queue([this, play = awc::stations::JournalPlay{station, std::chrono::system_clock::now()}] {
    Report(journal_.Append(play));
  });
}
void TUserStations::RemovePlayed(const StoredStation& station) {
  Apply(&StationStore::RemovePlayed, station);
}

void TUserStations::KeepSearch(const awc::stations::RadioBrowserQuery& query,
                               std::vector<StoredStation> page) {
  // The number is taken at the call and compared on the worker. If three pages are queued before
  // the first job runs, jobs 1 and 2 only add to kept_search_, and job 3 writes all three pages at
  // once.
  QueueOnStore([this, keep = ++keeps_, query, page = std::move(page)] {
    // Offset 0 starts a new search; a later page is added to what is held, so pages must be passed
    // in order.
    if (query.offset == 0) kept_search_ = {query.text, {}};
    kept_search_.stations.insert(kept_search_.stations.end(), page.begin(), page.end());
    if (keep == keeps_) Report(store_->ReplaceLastSearch(kept_search_).error);
  });
}

// The opening is queued but not waited for; the request goes out through the searcher regardless.
void TUserStations::Search(const awc::stations::RadioBrowserQuery& query) {
  Open();
  Searcher().Search(query);
}

// Uses its own counter on the shared mirrors, so counting a play needs neither the store nor the
// searcher.
void TUserStations::CountPlay(const std::string& directory_id) {
  if (!click_counter_) click_counter_ = std::make_unique<awc::stations::RadioBrowserClickCounter>(mirrors_);
  click_counter_->CountPlay(directory_id);
}
