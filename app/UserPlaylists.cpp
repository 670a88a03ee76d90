/*
 * Loads playlists and guides on two worker threads and hands the results to the main thread
 * through a mailbox. A loaded playlist opens the guides it names, and each guide read sets the
 * timer for its next one. The list of guides is touched on the main thread only: jobs carry a
 * copied source and an index, and ProgrammeOf searches whatever has arrived so far.
 */
#include "app/UserPlaylists.h"

#include <QTimer>
#include <algorithm>

#include "guide/GuideSource.h"
#include "guide/GuideText.h"
#include "playlists/PlaylistLoad.h"

namespace {

std::chrono::sys_seconds Now() { return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now()); }

// The status line of a playlist that loaded: what was left out, with the first faults' places.
std::string SkippedText(const awc::playlists::Playlist& playlist) {
  // The total can exceed the faults listed: with 5 skipped and 3 faults kept, the text ends in
  // three places followed by "; …)".
  const std::uint64_t skipped = playlist.SkippedTotal();
  if (skipped == 0) return {};
  std::string text = playlist.Title() + ": " + std::to_string(skipped) +
                     (skipped == 1 ? " entry left out" : " entries left out");
  const auto& faults = playlist.Faults();
  for (std::size_t i = 0; i < faults.size(); ++i) text += (i == 0 ? " (" : "; ") + playlist.FaultText(faults[i]);
  if (!faults.empty()) text += skipped > faults.size() ? "; …)" : ")";
  return text;
}

}  // namespace

TUserPlaylists::TUserPlaylists(Handlers handlers) : handlers_(std::move(handlers)) {}

// Set before any member is destroyed, so that loads polling the flag can give up while their
// threads are being taken down.
TUserPlaylists::~TUserPlaylists() { abandon_ = true; }

void TUserPlaylists::OpenPlaylist(const std::string& file_or_url) {
  playlist_worker_.Queue([this, file_or_url] {
    auto result = awc::playlists::LoadPlaylist(file_or_url, [this] { return abandon_.load(); });
    if (abandon_) return;
    // Worked out here on the worker, before the result is moved into the message, to spare the
    // main thread the work.
    PlaylistTabs tabs = TabsOf(result.playlist);
    mailbox_.Post([this, result = std::make_shared<awc::playlists::PlaylistResult>(std::move(result)),
                   tabs = std::move(tabs)]() mutable {
      // A message means the load failed: it is reported and playlist_loaded is not called.
      if (!result->message.empty()) {
        handlers_.status(result->message);
        return;
      }
      auto playlist = std::make_shared<const awc::playlists::Playlist>(std::move(result->playlist));
      for (const std::string& address : playlist->GuideAddresses()) OpenGuide(address);
      if (const std::string skipped = SkippedText(*playlist); !skipped.empty()) handlers_.status(skipped);
      handlers_.playlist_loaded(std::move(playlist), std::move(tabs));
    });
  });
}

// Entries are only ever appended, so an index stays good for the life of this object. A reference
// held across calls would not, as push_back may move the entries.
void TUserPlaylists::OpenGuide(const std::string& file_or_url) {
  // Several playlists of one provider often name the same guide: it is read once.
  if (std::any_of(guides_.begin(), guides_.end(), [&](const KnownGuide& known) { return known.source == file_or_url; })) {
    return;
  }
  // Single shot, because each finished read starts it again with a new wait.
  auto* refresh = new QTimer(this);
  refresh->setSingleShot(true);
  const std::size_t index = guides_.size();
  // Main thread, from the event loop.
  connect(refresh, &QTimer::timeout, this, [this, index] { ReadGuide(index); });
  guides_.push_back({file_or_url, nullptr, refresh});
  ReadGuide(index);
}

void TUserPlaylists::ReadGuide(std::size_t index) {
  guide_worker_.Queue([this, index, source = guides_[index].source] {
    guide::GuideLoad load = guide::LoadGuide(source, Now(), [this] { return abandon_.load(); });
    if (abandon_) return;
    mailbox_.Post([this, index, load = std::move(load)]() mutable {
      GuideRead(index, std::move(load.guide), std::move(load.message), load.refresh_at);
    });
  });
}

void TUserPlaylists::GuideRead(std::size_t index, std::shared_ptr<const guide::Guide> read, std::string message,
                               std::chrono::sys_seconds refresh_at) {
  // The guide passed in must not be null, even after a failed read. The first one is stored even
  // if it has no channels; later, an empty one leaves the old in place.
  KnownGuide& known = guides_[index];
  // A guide that could not be read again keeps the programmes of the last one that was.
  if (read->ChannelCount() > 0 || !known.guide) known.guide = std::move(read);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(refresh_at - Now());
  // A time already past gives 0, a read as soon as the event loop runs. The timer takes an int: 90
  // seconds becomes 90000, while 30 days is cut to 2147483647 ms, about 24.8 days, and the guide
  // is read early.
  known.refresh->start(static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(wait.count(), 0, INT32_MAX)));
  if (!message.empty()) handlers_.status(message);
  handlers_.guides_changed();
}

ProgrammeNow TUserPlaylists::ProgrammeOf(const awc::playlists::PlaylistEntry& entry,
                                         std::chrono::sys_seconds at) const {
  for (const KnownGuide& known : guides_) {
    if (!known.guide) continue;
    std::optional<guide::ChannelIndex> channel = known.guide->FindChannel(entry.tvg_id, entry.tvg_name);
    // The entry's own name is tried only when its tvg-id and tvg-name found nothing in this guide.
    if (!channel) channel = known.guide->FindChannel({}, entry.name);
    if (!channel) continue;
    const guide::NowAndNext on = known.guide->OnAt(*channel, at);
    ProgrammeNow programme;
    if (on.now) {
      programme.now_text = guide::NowText(*on.now);
      programme.title = std::string(on.now->title);
      programme.changes_at = on.now->stop;
    }
    if (on.next) {
      programme.next_text = guide::NextText(*on.next);
      // The earlier time wins: if the programme on now ends at 20:00 but the next starts at 19:55,
      // the texts change at 19:55. With nothing on now, it is the next one's start.
      if (!programme.changes_at || on.next->start < *programme.changes_at) programme.changes_at = on.next->start;
    }
    // The first guide that knows the channel settles the answer, even if it has nothing on; later
    // guides are not asked.
    return programme;
  }
  return {};
}
