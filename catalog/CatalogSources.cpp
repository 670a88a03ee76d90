#include "catalog/CatalogSources.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

namespace awc::catalog {
namespace {

struct TsvRow {
  int line = 0;
  std::vector<std::string> fields;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  while (true) {
    const auto end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
  std::string joined;
  for (const auto& part : parts) joined += (joined.empty() ? "" : separator) + part;
  return joined;
}

// A byte below 32 (or DEL) inside a field would break the block text the field is written into.
bool HasControlByte(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

bool HasOuterBlank(const std::string& text) {
  return !text.empty() && (text.front() == ' ' || text.back() == ' ');
}

// The data rows of one file whose header is exactly columns; malformed rows become faults.
std::vector<TsvRow> ReadTsv(const SourceOpener& open, const std::string& file,
                            const std::vector<std::string>& columns, Faults& faults) {
  std::unique_ptr<std::istream> stream = open(file);
  if (!stream || !*stream) {
    faults.push_back({{file, 0}, "cannot read the file"});
    return {};
  }
  std::istream& in = *stream;
  std::vector<TsvRow> rows;
  std::string text;
  int line = 0;
  while (std::getline(in, text)) {
    ++line;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (line == 1) {
      if (text != Join(columns, "\t")) {
        faults.push_back({{file, 1}, "the header must name the columns " + Join(columns, ", ")});
        return {};
      }
      continue;
    }
    if (text.empty()) continue;
    auto fields = Split(text, '\t');
    if (fields.size() != columns.size()) {
      faults.push_back({{file, line},
                        "expected " + std::to_string(columns.size()) + " tab-separated fields, found " +
                            std::to_string(fields.size())});
      continue;
    }
    bool clean = true;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (HasControlByte(fields[i])) {
        faults.push_back({{file, line}, "field \"" + columns[i] + "\" holds a control character"});
        clean = false;
      } else if (HasOuterBlank(fields[i])) {
        faults.push_back({{file, line}, "field \"" + columns[i] + "\" begins or ends with a blank"});
        clean = false;
      }
    }
    if (clean) rows.push_back({line, std::move(fields)});
  }
  if (line == 0) faults.push_back({{file, 1}, "the file is empty; a header line is expected"});
  return rows;
}

// A list field ("a|b|c"); the empty text is the empty list.
std::vector<std::string> SplitList(const std::string& text) {
  return text.empty() ? std::vector<std::string>{} : Split(text, '|');
}

std::vector<NamedEntry> ReadMenu(const SourceOpener& open, const std::string& file, Faults& faults) {
  std::vector<NamedEntry> menu;
  for (auto& row : ReadTsv(open, file, {"genre"}, faults)) menu.push_back({row.fields[0], {file, row.line}});
  return menu;
}

void ReadRadioGenres(const SourceOpener& open, Catalog& catalog, Faults& faults) {
  for (auto& row : ReadTsv(open, kRadioGenresFile, {"category", "genres"}, faults)) {
    const Where where{kRadioGenresFile, row.line};
    RadioCategory category{row.fields[0], where, {}};
    for (auto& genre : SplitList(row.fields[1])) category.genres.push_back({genre, where});
    catalog.radio_genres.push_back(std::move(category));
  }
}

void ReadRadioStations(const SourceOpener& open, Catalog& catalog, Faults& faults) {
  const std::vector<std::string> columns{"id",  "station",  "genres",      "bitrate",
                                         "url", "category", "tree_genres", "source"};
  for (auto& row : ReadTsv(open, kRadioFile, columns, faults)) {
    auto& f = row.fields;
    catalog.radio_stations.push_back(
        {f[0], f[1], f[2], f[3], f[4], f[5], SplitList(f[6]), {kRadioFile, row.line}});
  }
}

// Files every station under its category and under each of its tree genres, in the tree's order;
// captions without stations get no group.
void GroupStationIds(Catalog& catalog) {
  for (const auto& category : catalog.radio_genres) {
    auto add_group = [&](const NamedEntry& caption, auto&& holds) {
      IdGroup group{caption.name, caption.where, {}};
      for (const auto& station : catalog.radio_stations) {
        if (station.category == category.name && holds(station)) {
          group.ids.push_back({station.id, station.where});
        }
      }
      if (!group.ids.empty()) catalog.radio_ids.push_back(std::move(group));
    };
    add_group({category.name, category.where}, [](const RadioStation&) { return true; });
    for (const auto& genre : category.genres) {
      add_group(genre, [&](const RadioStation& station) {
        return std::find(station.tree_genres.begin(), station.tree_genres.end(), genre.name) !=
               station.tree_genres.end();
      });
    }
  }
}

void ReadTv(const SourceOpener& open, Catalog& catalog, Faults& faults) {
  catalog.tv_genres = ReadMenu(open, kTvGenresFile, faults);
  for (auto& row : ReadTsv(open, kTvFile, {"station", "descr", "genre", "url", "source"}, faults)) {
    auto& f = row.fields;
    catalog.tv_channels.push_back({f[0], f[1], f[2], f[3], {kTvFile, row.line}});
  }
}

// One trailer per title, its files in row order; the title's first row gives its genre, date
// and credit, which later rows must repeat.
void ReadTrailers(const SourceOpener& open, Catalog& catalog, Faults& faults) {
  catalog.trailer_genres = ReadMenu(open, kTrailerGenresFile, faults);
  const std::vector<std::string> columns{"genre", "title", "rdate", "res", "url", "credit", "source"};
  std::map<std::string, std::size_t> by_title;
  for (auto& row : ReadTsv(open, kTrailersFile, columns, faults)) {
    auto& f = row.fields;
    const Where where{kTrailersFile, row.line};
    auto [it, is_new] = by_title.try_emplace(f[1], catalog.trailers.size());
    if (is_new) catalog.trailers.push_back({f[0], f[1], f[2], f[5], where, {}});
    Trailer& trailer = catalog.trailers[it->second];
    const std::pair<const char*, const std::string*> repeated[] = {
        {"genre", &trailer.genre}, {"rdate", &trailer.rdate}, {"credit", &trailer.credit}};
    const std::string* given[] = {&f[0], &f[2], &f[5]};
    for (std::size_t i = 0; i < std::size(repeated); ++i) {
      if (*given[i] != *repeated[i].second) {
        faults.push_back({where, std::string("\"") + repeated[i].first + "\" of \"" + trailer.title +
                                     "\" differs from line " + std::to_string(trailer.where.line)});
      }
    }
    trailer.files.push_back({f[3], f[4], where});
  }
}

}  // namespace

SourceRead ReadSources(const SourceOpener& open) {
  SourceRead read;
  read.catalog.from_sources = true;
  ReadRadioGenres(open, read.catalog, read.faults);
  ReadRadioStations(open, read.catalog, read.faults);
  GroupStationIds(read.catalog);
  ReadTv(open, read.catalog, read.faults);
  ReadTrailers(open, read.catalog, read.faults);
  return read;
}

SourceRead ReadSources(const std::filesystem::path& dir) {
  return ReadSources([&dir](const std::string& file) -> std::unique_ptr<std::istream> {
    return std::make_unique<std::ifstream>(dir / file, std::ios::binary);
  });
}

}  // namespace awc::catalog
