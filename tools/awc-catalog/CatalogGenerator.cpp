/*
 * Builds one table per built-in resource from the catalog and turns each into block text, packed
 * where the resource calls for it. GenerateResources runs the builders, each of which reads the
 * catalog and returns a fresh root table, then matches tables with resource names purely by
 * position. Lists of plain names become positional values, while stations, channels and trailers
 * become groups of named fields in catalog order.
 */
#include "tools/awc-catalog/CatalogGenerator.h"

#include <memory>

#include "core/TVArrUnit3.h"
#include "data/CatalogFields.h"
#include "tools/awc-catalog/BlockTextWriter.h"
#include "tools/awc-catalog/CatalogPacking.h"
#include "tools/awc-catalog/CatalogResources.h"

namespace awc::catalog {
namespace {

TVArr3Ptr NewTable() { return std::make_shared<TVArr3>(); }

// Pairs named by their positions "0", "1", ..., as the program reads them back.
void AddPositionalValues(TVArr3& table, const std::vector<std::string>& values) {
  // Numbering restarts at "0" for each list, so the order of the values alone decides their names;
  // an empty list adds nothing.
  for (std::size_t i = 0; i < values.size(); ++i) table.AddValue(std::to_string(i), values[i]);
}

std::vector<std::string> Names(const std::vector<NamedEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

TVArr3Ptr RadioGenres(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& category : catalog.radioGenres) {
    auto group = NewTable();
    // A category Rock with the genres Punk and Metal becomes a group Rock holding 0=Punk and
    // 1=Metal.
    AddPositionalValues(*group, Names(category.genres));
    root->AddGroup(category.name, group);
  }
  return root;
}

TVArr3Ptr RadioStationIds(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& ids : catalog.radioIds) {
    auto group = NewTable();
    AddPositionalValues(*group, Names(ids.ids));
    root->AddGroup(ids.caption, group);
  }
  return root;
}

TVArr3Ptr RadioStations(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& station : catalog.radioStations) {
    auto record = NewTable();
    record->AddValue(catalog_field::kStation, station.station);
    record->AddValue(catalog_field::kGenres, station.genres);
    record->AddValue(catalog_field::kBitrate, station.bitrate);
    record->AddValue(catalog_field::kUrl, station.url);
    root->AddGroup(catalog_field::kStationIdPrefix + station.id, record);
  }
  return root;
}

TVArr3Ptr Menu(const std::vector<NamedEntry>& genres) {
  auto root = NewTable();
  AddPositionalValues(*root, Names(genres));
  return root;
}

TVArr3Ptr TvStations(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& channel : catalog.tvChannels) {
    auto record = NewTable();
    record->AddValue(catalog_field::kStation, channel.station);
    record->AddValue(catalog_field::kDescription, channel.descr);
    record->AddValue(catalog_field::kGenre, channel.genre);
    record->AddValue(catalog_field::kUrl, channel.url);
    // Appended without a name, so the catalog order is kept; radio stations are named by their id
    // instead.
    root->AppendGroup(record);
  }
  return root;
}

TVArr3Ptr Trailers(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& trailer : catalog.trailers) {
    auto record = NewTable();
    record->AddValue(catalog_field::kTrailerGenre, trailer.genre);
    record->AddValue(catalog_field::kTitle, trailer.title);
    record->AddValue(catalog_field::kReleaseDate, trailer.rdate);
    record->AddValue(catalog_field::kCredit, trailer.credit);
    auto urls = NewTable();
    for (const auto& file : trailer.files) {
      auto entry = NewTable();
      entry->AddValue(catalog_field::kResolution, TrailerFileLabel(file.res, trailer.credit));
      entry->AddValue(catalog_field::kUrl, file.url);
      urls->AppendGroup(entry);
    }
    // Added even when the trailer has no files, so each record has this group.
    record->AddGroup(catalog_field::kFiles, urls);
    root->AppendGroup(record);
  }
  return root;
}

}  // namespace

std::string TrailerFileLabel(const std::string& res, const std::string& credit) {
  // 720p with the credit Studio gives "720p, Studio"; an empty credit gives plain 720p with no
  // dangling comma.
  return credit.empty() ? res : res + ", " + credit;
}

std::vector<GeneratedResource> GenerateResources(const Catalog& catalog, const std::string& key) {
  // The order must be that of kCatalogResources, because the loop below pairs table i with name i.
  // A name added there needs its builder at the same place here, or the loop would store tables
  // under wrong names or index past this array.
  const TVArr3Ptr tables[] = {RadioGenres(catalog),   RadioStationIds(catalog), RadioStations(catalog),
                              Menu(catalog.tvGenres), TvStations(catalog),      Menu(catalog.trailerGenres),
                              Trailers(catalog)};
  std::vector<GeneratedResource> resources;
  for (std::size_t i = 0; i < kCatalogResources.size(); ++i) {
    // The text stays in the result beside the bytes, which equal it for a resource that is not
    // packed.
    GeneratedResource resource{kCatalogResources[i], WriteBlockText(*tables[i]), {}};
    resource.bytes = IsPackedResource(resource.name) ? Pack(resource.text, key) : resource.text;
    resources.push_back(std::move(resource));
  }
  return resources;
}

}  // namespace awc::catalog
