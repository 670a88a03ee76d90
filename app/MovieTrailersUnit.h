// The trailer catalog: loads it the first time its tab is shown, fills the tab's tree, and owns the
// one trailer player page. It knows the main window only through the three variables below, which
// the main window sets at the start of its start-up sequence.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "core/TVArrUnit3.h"

class QTreeWidget;
class TWebBrowser;
class TVQT;

extern QTreeWidget* TrailersTreeView;
extern TWebBrowser* TrailersBrowser;
extern std::function<void(const std::string&)> StatusSink;

// Set only after a complete load, so that a failed load is tried again on the next visit.
extern bool TrailersLoaded;
extern std::unique_ptr<TVQT> TrailerPlayer;
// One group per genre in menu order, each holding its trailers' records as "0", "1", ...
extern TVArr3Ptr TrailerGenres;
// The trailer records, owned for the whole run.
extern TVArr3Ptr Trailers;

void MovieTrailersInit();
// The trailer player's status change: passes its status text to StatusSink.
void TrailerStatusChange();
// Drops the player and the catalog, for the main window that owned the tree and browser is gone.
void MovieTrailersRelease();
