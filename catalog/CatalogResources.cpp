#include "catalog/CatalogResources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <optional>
#include <string_view>

#include "catalog/BlockTextWriter.h"
#include "data/CatalogFields.h"
#include "data/TVDataUnit.h"
#include "data/TVPackUnit.h"

namespace awc::catalog {
namespace {

// One resource read into tables, with the line of every group for the faults.
struct LoadedResource {
  std::string name;
  TVArr3Ptr root;
  BeginLines begin_lines;

  Where GroupWhere(const TVArr3& group) const {
    const auto it = begin_lines.find(&group);
    return {name, it == begin_lines.end() ? 0 : it->second};
  }
  // The line of the pair's name; its value is on the next line.
  Where NameWhere(const TVArr3& table, int index) const {
    Where where = GroupWhere(table);
    where.line += 1 + 2 * index;
    return where;
  }
  Where ValueWhere(const TVArr3& table, int index) const {
    Where where = NameWhere(table, index);
    ++where.line;
    return where;
  }
};

// The reader's idea of a line: CR, LF and CR LF each end one.
int LineAtOffset(const std::string& text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n'))) ++line;
  }
  return line;
}

std::optional<LoadedResource> Load(const std::string& name, const ResourceLoader& load,
                                   const std::string& key, Faults& faults) {
  std::string text;
  try {
    text = ResourceText(name, load, key);
  } catch (const std::exception& error) {
    faults.push_back({{name, 0}, error.what()});
    return std::nullopt;
  }
  LoadedResource resource{name, TVDataMng().ReadText(text), {}};
  const std::string written = WriteBlockText(*resource.root, &resource.begin_lines);
  if (written != text) {
    const auto mismatch = std::mismatch(text.begin(), text.end(), written.begin(), written.end());
    faults.push_back({{name, LineAtOffset(text, static_cast<std::size_t>(mismatch.first - text.begin()))},
                      "not in the writing form (CR LF line ends, the pairs of a group before its "
                      "subgroups, no line end after the last line)"});
  }
  return resource;
}

// The program looks these pairs and groups up by the decimal texts of their positions.
void CheckPositionalValues(const LoadedResource& resource, const TVArr3& table, Faults& faults) {
  for (int i = 0; i < table.ValueCount(); ++i) {
    if (table.ValueNameAt(i) != std::to_string(i)) {
      faults.push_back({resource.NameWhere(table, i), "pair named \"" + table.ValueNameAt(i) + "\" where \"" +
                                                          std::to_string(i) + "\" is expected"});
    }
  }
}

void CheckPositionalGroups(const LoadedResource& resource, const TVArr3& table, Faults& faults) {
  for (int i = 0; i < table.GroupCount(); ++i) {
    if (table.GroupNameAt(i) != std::to_string(i)) {
      faults.push_back(
          {resource.GroupWhere(*table.GroupAt(i)),
           "group named \"" + table.GroupNameAt(i) + "\" where \"" + std::to_string(i) + "\" is expected"});
    }
  }
}

std::vector<NamedEntry> ReadValues(const LoadedResource& resource, const TVArr3& table, Faults& faults) {
  CheckPositionalValues(resource, table, faults);
  std::vector<NamedEntry> values;
  for (int i = 0; i < table.ValueCount(); ++i)
    values.push_back({table.ValueAt(i), resource.ValueWhere(table, i)});
  return values;
}

// Each group of the resource as a Group of its caption, its place and its positional values (the
// radio genre tree, the station ids of each genre).
template <typename Group>
void ReadCaptionedGroups(const LoadedResource& resource, std::vector<Group>& groups, Faults& faults) {
  const TVArr3& root = *resource.root;
  for (int i = 0; i < root.GroupCount(); ++i) {
    const TVArr3& group = *root.GroupAt(i);
    groups.push_back({root.GroupNameAt(i), resource.GroupWhere(group), ReadValues(resource, group, faults)});
  }
}

void ReadRadio(const LoadedResource* genres, const LoadedResource* ids, const LoadedResource* stations,
               Catalog& catalog, Faults& faults) {
  if (genres) ReadCaptionedGroups(*genres, catalog.radio_genres, faults);
  if (ids) ReadCaptionedGroups(*ids, catalog.radio_ids, faults);
  if (stations) {
    const TVArr3& root = *stations->root;
    for (int i = 0; i < root.GroupCount(); ++i) {
      const TVArr3& record = *root.GroupAt(i);
      const std::string name = root.GroupNameAt(i);
      const Where where = stations->GroupWhere(record);
      const std::string_view prefix = catalog_field::kStationIdPrefix;
      if (name.rfind(prefix, 0) != 0) {
        faults.push_back({where, "station record \"" + name + "\" is not named \"" + std::string(prefix) +
                                     "\" and its id"});
        continue;
      }
      catalog.radio_stations.push_back({name.substr(prefix.size()),
                                        record.GetValue(catalog_field::kStation),
                                        record.GetValue(catalog_field::kGenres),
                                        record.GetValue(catalog_field::kBitrate),
                                        record.GetValue(catalog_field::kUrl),
                                        {},
                                        {},
                                        where});
    }
  }
}

void ReadTv(const LoadedResource* genres, const LoadedResource* stations, Catalog& catalog, Faults& faults) {
  if (genres) catalog.tv_genres = ReadValues(*genres, *genres->root, faults);
  if (stations) {
    const TVArr3& root = *stations->root;
    CheckPositionalGroups(*stations, root, faults);
    for (int i = 0; i < root.GroupCount(); ++i) {
      const TVArr3& record = *root.GroupAt(i);
      catalog.tv_channels.push_back({record.GetValue(catalog_field::kStation),
                                     record.GetValue(catalog_field::kDescription),
                                     record.GetValue(catalog_field::kGenre),
                                     record.GetValue(catalog_field::kUrl), stations->GroupWhere(record)});
    }
  }
}

void ReadTrailers(const LoadedResource* menu, const LoadedResource* trailers, Catalog& catalog,
                  Faults& faults) {
  if (menu) catalog.trailer_genres = ReadValues(*menu, *menu->root, faults);
  if (!trailers) return;
  const TVArr3& root = *trailers->root;
  CheckPositionalGroups(*trailers, root, faults);
  for (int i = 0; i < root.GroupCount(); ++i) {
    const TVArr3& record = *root.GroupAt(i);
    Trailer trailer{record.GetValue(catalog_field::kTrailerGenre),
                    record.GetValue(catalog_field::kTitle),
                    record.GetValue(catalog_field::kReleaseDate),
                    record.GetValue(catalog_field::kCredit),
                    trailers->GroupWhere(record),
                    {}};
    if (const TVArr3Ptr urls = record.GetGroup(catalog_field::kFiles)) {
      CheckPositionalGroups(*trailers, *urls, faults);
      for (int j = 0; j < urls->GroupCount(); ++j) {
        const TVArr3& file = *urls->GroupAt(j);
        trailer.files.push_back({file.GetValue(catalog_field::kResolution),
                                 file.GetValue(catalog_field::kUrl), trailers->GroupWhere(file)});
      }
    }
    catalog.trailers.push_back(std::move(trailer));
  }
}

}  // namespace

ResourceLoader LoadFromDirectory(const std::filesystem::path& dir) {
  return [dir](const std::string& name) {
    std::ifstream file(dir / name, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the resource file " + (dir / name).string());
    return std::string(std::istreambuf_iterator<char>(file), {});
  };
}

bool IsPackedResource(const std::string& name) { return name != kRadioGenres && name != kRadioStationIds; }

std::string ResourceText(const std::string& name, const ResourceLoader& load, const std::string& key) {
  std::string bytes = load(name);
  return IsPackedResource(name) ? TVPack::Unpack(bytes, key) : bytes;
}

ResourceRead ReadResources(const ResourceLoader& load, const std::string& key) {
  ResourceRead read;
  std::vector<std::optional<LoadedResource>> loaded;
  for (const char* name : kCatalogResources) loaded.push_back(Load(name, load, key, read.faults));
  auto get = [&](std::size_t index) { return loaded[index] ? &*loaded[index] : nullptr; };
  ReadRadio(get(0), get(1), get(2), read.catalog, read.faults);
  ReadTv(get(3), get(4), read.catalog, read.faults);
  ReadTrailers(get(5), get(6), read.catalog, read.faults);
  return read;
}

}  // namespace awc::catalog
