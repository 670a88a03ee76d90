/*
 * Joins the packed menu with the trailer records and shows them as a tree of genres with their
 * trailers. MovieTrailersInit needs the tree and browser pointers set beforehand, and StatusSink
 * before the player reports a status. The rows are given raw record pointers, which do not keep
 * records alive; the shared pointers in the globals do that until MovieTrailersRelease.
 */
#include "app/MovieTrailersUnit.h"

#include <QTreeWidget>

#include "app/PackedCatalog.h"
#include "app/RowData.h"
#include "app/TVTreeUnit.h"
#include "core/TVCommonUnit.h"
#include "data/CatalogFields.h"
#include "data/TVTransferUnit.h"
#include "playback/TVQTUnit.h"

QTreeWidget* TrailersTreeView = nullptr;
TWebBrowser* TrailersBrowser = nullptr;
std::function<void(const std::string&)> StatusSink;
bool TrailersLoaded = false;
std::unique_ptr<TVQT> TrailerPlayer;
TVArr3Ptr TrailerGenres;
TVArr3Ptr Trailers;

namespace {

std::string TrailerNodeText(const TVArr3& record) {
  // A title "Example" with a release date that begins with 2008 gives "Example (2008)".
  return record.GetValue(catalog_field::kTitle) + " (" +
         TVCommon::SubStr(record.GetValue(catalog_field::kReleaseDate), 0, 4) + ")";
}

}  // namespace

void MovieTrailersInit() {
  if (TrailersLoaded) {
    return;
  }
  TVTreeView tree;
  // A load that failed before left a player behind; it is made again, not doubled.
  TrailerPlayer = std::make_unique<TVQT>();
  TrailerPlayer->SetBrowser(TrailersBrowser);
  TrailerPlayer->Init();
  TrailerPlayer->OnStatusChange = TrailerStatusChange;

  TrailerGenres = std::make_shared<TVArr3>();
  TVTransfer menu_transfer;
  const TVArr3Ptr menu = ReadPackedCatalog(menu_transfer, "MOVIETRAILERS_TREEMENU");
  TVTransfer trailers_transfer;
  Trailers = ReadPackedCatalog(trailers_transfer, "MOVIETRAILERS_GETALL");

  // Must run before the tree is filled: TrailerGenres is empty until now, and the loop below looks
  // its groups up by the menu's names.
  FileByGenre(*TrailerGenres, *menu, *Trailers, catalog_field::kTrailerGenre);

  // Hidden while it is filled, so that added rows cause no repainting.
  TrailersTreeView->hide();
  tree.SetTreeView(TrailersTreeView);
  for (int i = 0; i < menu->ValueCount(); ++i) {
    const std::string genre_name = menu->GetValue(i);
    TVTreeNode genre_node = tree.AddRoot(genre_name);
    const TVArr3Ptr genre = TrailerGenres->GetGroup(genre_name);
    for (int j = 0; j < genre->GroupCount(); ++j) {
      const TVArr3Ptr record = genre->GetGroup(j);
      SetRowRecord(genre_node.AddChild(TrailerNodeText(*record)).Node, record.get());
    }
  }
  TrailersLoaded = true;
  TrailersTreeView->show();
}

// Needs a live player and a set StatusSink, as calling an empty std::function throws.
void TrailerStatusChange() { StatusSink(TrailerPlayer->Status); }

void MovieTrailersRelease() {
  TrailerPlayer.reset();
  TrailersLoaded = false;
  TrailerGenres.reset();
  Trailers.reset();
  TrailersTreeView = nullptr;
  TrailersBrowser = nullptr;
  StatusSink = nullptr;
}
