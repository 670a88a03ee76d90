// The playlists and programme guides the user opened (--playlist, --guide, AWC_PLAYLISTS, a file
// handed over by a second launch), read on threads of their own: playlists on one, guides on
// another, as a large guide takes far longer than a playlist. Every answer comes back through the
// handlers, which run on the main thread.
#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/JobThread.h"
#include "app/MainThreadMailbox.h"
#include "app/PlaylistRows.h"
#include "guide/Guide.h"
#include "playlists/Playlist.h"

class QTimer;

// A guide's programmes for the channel that plays, as its texts and its channel's name.
struct ProgrammeNow {
  std::string now_text;   // "Now: Title 19:00–20:00", or empty when the guide says nothing is on
  std::string next_text;  // "Next: …", or empty
  std::string title;      // the programme on now, for the desktop's media controls
  // When the texts change next: the end of the programme on now, or the start of the next one.
  std::optional<std::chrono::sys_seconds> changes_at;
};

class TUserPlaylists : public QObject {
 public:
  struct Handlers {
    // With what the playlist has for each tab, told on the thread that read it.
    std::function<void(std::shared_ptr<const awc::playlists::Playlist> playlist, PlaylistTabs tabs)>
        playlist_loaded;
    // A text for the status list: why a playlist could not be opened, what was left out of one that
    // was, or what came of reading a guide.
    std::function<void(std::string text)> status;
    // A guide has been read anew; what it says of the playing channel may have changed.
    std::function<void()> guides_changed;
  };

  // Main thread.
  explicit TUserPlaylists(Handlers handlers);
  // Main thread: abandons the reads in progress; no handler runs after this.
  ~TUserPlaylists() override;

  // Main thread; each returns at once. A playlist's guide addresses are read once it has loaded;
  // each guide is read again when its programmes are about to run out.
  void OpenPlaylist(const std::string& file_or_url);
  void OpenGuide(const std::string& file_or_url);

  // Main thread. What the guides say is on the playlist entry's channel at `at`: the first guide
  // that knows the channel, by its tvg-id, then by its tvg-name or name.
  ProgrammeNow ProgrammeOf(const awc::playlists::PlaylistEntry& entry, std::chrono::sys_seconds at) const;

 private:
  struct KnownGuide {
    std::string source;
    std::shared_ptr<const guide::Guide> guide;  // null until read
    QTimer* refresh = nullptr;                  // a child of this object
  };

  // Main thread.
  void GuideRead(std::size_t index, std::shared_ptr<const guide::Guide> read, std::string message,
                 std::chrono::sys_seconds refresh_at);
  void ReadGuide(std::size_t index);

  Handlers handlers_;
  std::vector<KnownGuide> guides_;
  // Set by the destructor: the reads in progress stop at their next piece.
  std::atomic<bool> abandon_{false};
  TMainThreadMailbox mailbox_;  // outlives the threads below
  TJobThread playlist_worker_;
  TJobThread guide_worker_;  // last two: they go first, while what their jobs touch still exists
};
