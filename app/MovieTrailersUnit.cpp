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
  TVTransfer menuTransfer;
  const TVArr3Ptr menu = ReadPackedCatalog(menuTransfer, "MOVIETRAILERS_TREEMENU");
  TVTransfer trailersTransfer;
  Trailers = ReadPackedCatalog(trailersTransfer, "MOVIETRAILERS_GETALL");

  FileByGenre(*TrailerGenres, *menu, *Trailers, catalog_field::kTrailerGenre);

  TrailersTreeView->hide();
  tree.SetTreeView(TrailersTreeView);
  for (int i = 0; i < menu->ValueCount(); ++i) {
    const std::string genreName = menu->GetValue(i);
    TVTreeNode genreNode = tree.AddRoot(genreName);
    const TVArr3Ptr genre = TrailerGenres->GetGroup(genreName);
    for (int j = 0; j < genre->GroupCount(); ++j) {
      const TVArr3Ptr record = genre->GetGroup(j);
      SetRowRecord(genreNode.AddChild(TrailerNodeText(*record)).Node, record.get());
    }
  }
  TrailersLoaded = true;
  TrailersTreeView->show();
}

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
