// The user's own stations behind the main window: the store kept between runs (Favourites, Recently
// Played, the last directory search) and the directory's searches and click counts. Every call
// returns at once; the store is used on a worker thread and the directory on the searcher's, and
// every answer comes back through the handlers, which run on the main thread.
//
// The store, and the worker with it, are made only when first needed, so that a user who never
// opens the store's lists never loads SQLite: until then a play is appended to the play journal
// beside the store (on the worker, made for it), and the store takes the journal's plays into
// Recently Played when it opens.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/JobThread.h"
#include "app/MainThreadMailbox.h"
#include "stations/PlayJournal.h"
#include "stations/RadioBrowserClickCounter.h"
#include "stations/RadioBrowserSearcher.h"
#include "stations/StationStore.h"

struct UserStationLists {
  std::vector<awc::stations::StoredStation> favourites;
  std::vector<awc::stations::StoredStation> recently_played;
};

// A directory station as the store keeps it.
awc::stations::StoredStation StoredFromDirectory(const awc::stations::RadioBrowserStation& station);

class TUserStations {
 public:
  // Each runs on the main thread.
  struct Handlers {
    std::function<void(awc::stations::StationTab tab, UserStationLists lists)> lists_changed;
    std::function<void(awc::stations::DirectorySearch search)> last_search_loaded;
    // The latest search's reply only; older ones are dropped.
    std::function<void(awc::stations::RadioBrowserReply reply)> search_answered;
    // What happened to the store's file when it was opened, once, when anything did.
    std::function<void(std::string text)> open_message;
    // Why the store refused a change.
    std::function<void(std::string text)> store_error;
  };

  // Main thread. The store lives at store_path; the directory is directory_url, else the
  // directory's own mirrors. Nothing is opened or started yet.
  TUserStations(std::string store_path, std::optional<std::string> directory_url, Handlers handlers);
  // Main thread: finishes the store's queued changes; no handler runs after this.
  ~TUserStations();
  TUserStations(const TUserStations&) = delete;
  TUserStations& operator=(const TUserStations&) = delete;

  // Main thread; the first call only, later ones do nothing. Opens the store on the worker, takes
  // the journal's plays into it, then reads both tabs' lists and the last search, and asks the
  // directory which of the kept directory stations it still lists. Each call below but AddPlayed
  // and CountPlay opens the store first.
  void Open();

  // Main thread. Each change is followed by lists_changed for the station's tab.
  void RemoveFavourite(const awc::stations::StoredStation& station);
  // Adds the station to Favourites, or takes it out when the store has it there.
  void ToggleFavourite(const awc::stations::StoredStation& station);
  // To the store when it is open, else to the play journal.
  void AddPlayed(const awc::stations::StoredStation& station);
  void RemovePlayed(const awc::stations::StoredStation& station);
  // Keeps the page of the search query as the last search: a first page (offset 0) starts it
  // afresh, a later one goes after the pages kept before.
  void KeepSearch(const awc::stations::RadioBrowserQuery& query,
                  std::vector<awc::stations::StoredStation> page);
  void Search(const awc::stations::RadioBrowserQuery& query);
  void CountPlay(const std::string& directory_id);

 private:
  using Change =
      awc::stations::StoreStatus (awc::stations::StationStore::*)(const awc::stations::StoredStation&);
  // Worker thread.
  void OpenStore();
  void SendLists(awc::stations::StationTab tab);
  void Refresh(const std::vector<std::string>& asked, const awc::stations::RadioBrowserPage& page);
  void Report(const std::string& error);
  // Main thread.
  TJobThread& Worker();
  // Opens the store, then queues job, which runs on the worker and may use store_.
  void QueueOnStore(std::function<void()> job);
  awc::stations::RadioBrowserSearcher& Searcher();
  void Apply(Change change, const awc::stations::StoredStation& station);
  void Answered(awc::stations::RadioBrowserReply reply);

  Handlers handlers_;
  const std::string store_path_;
  const awc::stations::PlayJournal journal_;
  TMainThreadMailbox mailbox_;                          // outlives every thread below
  bool open_ = false;                                   // main thread's: Open has queued the store's opening
  std::unique_ptr<awc::stations::StationStore> store_;  // the worker's only
  awc::stations::DirectorySearch kept_search_;          // the worker's only: the pages kept so far
  // The KeepSearch calls so far; a page is written with those before it only by the latest, so
  // that paging through a long search writes it once, not once per page.
  std::atomic<std::uint64_t> keeps_{0};
  const std::shared_ptr<awc::stations::RadioBrowserMirrors> mirrors_;
  // Main thread's, made on first use.
  std::unique_ptr<awc::stations::RadioBrowserSearcher> searcher_;
  std::unique_ptr<awc::stations::RadioBrowserClickCounter> click_counter_;
  // Main thread's, made on first use. Last: goes first, finishing its jobs while the rest still exists.
  std::unique_ptr<TJobThread> worker_;
};
