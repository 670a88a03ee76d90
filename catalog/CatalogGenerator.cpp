#include "catalog/CatalogGenerator.h"

#include <memory>

#include "catalog/BlockTextWriter.h"
#include "catalog/CatalogResources.h"
#include "core/TVArrUnit3.h"
#include "data/CatalogFields.h"
#include "data/TVPackUnit.h"

namespace awc::catalog {
namespace {

TVArr3Ptr NewTable() { return std::make_shared<TVArr3>(); }

// Pairs named by their positions "0", "1", ..., as the program reads them back.
void AddPositionalValues(TVArr3& table, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < values.size(); ++i) table.AddValue(std::to_string(i), values[i]);
}

std::vector<std::string> Names(const std::vector<NamedEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// A group a caption (the radio genre tree, the station ids of each genre), holding the names of
// its entries as positional pairs.
template <typename Group>
TVArr3Ptr CaptionedGroups(const std::vector<Group>& groups, std::string Group::*caption,
                          std::vector<NamedEntry> Group::*entries) {
  auto root = NewTable();
  for (const Group& group : groups) {
    auto table = NewTable();
    AddPositionalValues(*table, Names(group.*entries));
    root->AddGroup(group.*caption, table);
  }
  return root;
}

TVArr3Ptr RadioStations(const Catalog& catalog) {
  auto root = NewTable();
  for (const auto& station : catalog.radio_stations) {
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
  for (const auto& channel : catalog.tv_channels) {
    auto record = NewTable();
    record->AddValue(catalog_field::kStation, channel.station);
    record->AddValue(catalog_field::kDescription, channel.descr);
    record->AddValue(catalog_field::kGenre, channel.genre);
    record->AddValue(catalog_field::kUrl, channel.url);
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
    record->AddGroup(catalog_field::kFiles, urls);
    root->AppendGroup(record);
  }
  return root;
}

}  // namespace

std::string TrailerFileLabel(const std::string& res, const std::string& credit) {
  return credit.empty() ? res : res + ", " + credit;
}

std::vector<GeneratedResource> GenerateResources(const Catalog& catalog, const std::string& key) {
  const TVArr3Ptr tables[] = {
      CaptionedGroups(catalog.radio_genres, &RadioCategory::name, &RadioCategory::genres),
      CaptionedGroups(catalog.radio_ids, &IdGroup::caption, &IdGroup::ids),
      RadioStations(catalog),
      Menu(catalog.tv_genres),
      TvStations(catalog),
      Menu(catalog.trailer_genres),
      Trailers(catalog)};
  std::vector<GeneratedResource> resources;
  for (std::size_t i = 0; i < kCatalogResources.size(); ++i) {
    GeneratedResource resource{kCatalogResources[i], WriteBlockText(*tables[i]), {}};
    resource.bytes = IsPackedResource(resource.name) ? TVPack::Pack(resource.text, key) : resource.text;
    resources.push_back(std::move(resource));
  }
  return resources;
}

}  // namespace awc::catalog
