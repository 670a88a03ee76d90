/*
 * Checks a whole catalog and returns its faults as a list, going on after each one so that a
 * single run shows them all. One Checker passes through the radio, TV and trailer checks in turn;
 * it gathers the faults and holds the values seen so far, sorted by kind. The genre tree is read
 * first, because the station and id group checks look their names up in it. Catalogs read from the
 * sources are held to slightly different rules than the others, which the from_sources flag
 * selects.
 */
#include "catalog/CatalogCheck.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

#include "catalog/HttpUrl.h"

namespace awc::catalog {
namespace {

// The cast to unsigned char is needed: std::tolower is undefined for negative values, which bytes
// above 127 have where char is signed.
std::string LowerAscii(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// False for the empty string, so callers for whom a field is optional test for emptiness first.
bool IsDecimalDigits(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Collects the faults and remembers first sightings, to report duplicates against them.
class Checker {
 public:
  void Add(const Where& where, std::string message) { faults_.push_back({where, std::move(message)}); }

  void Required(const Where& where, const char* field, const std::string& value) {
    if (value.empty()) Add(where, std::string("required field \"") + field + "\" is empty");
  }

  // Reports value when an earlier datum of the same kind had it. Names that the program looks up
  // ignore letter case, so duplicates are found ignoring it too; the empty value is Required's.
  void Unique(const std::string& kind, const std::string& value, const Where& where) {
    if (value.empty()) return;
    auto [it, is_new] = seen_[kind].try_emplace(LowerAscii(value), where);
    if (!is_new) {
      Add(where, "duplicate " + kind + " " + Quoted(value) + " (first at " + it->second.file + ":" +
                     std::to_string(it->second.line) + ")");
    }
  }

  void Url(const Where& where, const std::string& url) {
    // An empty address is passed over here, since the callers report it through Required.
    if (!url.empty() && !ParseHttpUrl(url))
      Add(where, "address " + Quoted(url) + " is not a well-formed http or https URL");
  }

  // Moves the list out, so it is the last call on a Checker.
  Faults Take() { return std::move(faults_); }

 private:
  Faults faults_;
  // Kind, then lower-cased value, then the place of its first sighting. Equal values of different
  // kinds do not clash.
  std::map<std::string, std::map<std::string, Where>> seen_;
};

using GenreTree = std::map<std::string, std::set<std::string>>;

// Captions are looked up by name in the id groups, so they must be unique across the tree.
GenreTree CheckGenreTree(const Catalog& catalog, Checker& check) {
  GenreTree tree;
  for (const auto& category : catalog.radio_genres) {
    check.Required(category.where, "category", category.name);
    check.Unique("genre tree caption", category.name, category.where);
    // Makes the entry even for a category without genres, so that stations can still be filed
    // under it. Names keep their spelling here, so lookups in the tree heed letter case.
    auto& genres = tree[category.name];
    for (const auto& genre : category.genres) {
      check.Required(genre.where, "genre", genre.name);
      check.Unique("genre tree caption", genre.name, genre.where);
      genres.insert(genre.name);
    }
  }
  return tree;
}

void CheckStationRecord(const RadioStation& station, Checker& check) {
  check.Required(station.where, "id", station.id);
  check.Required(station.where, "station", station.station);
  check.Required(station.where, "url", station.url);
  // Refuses "0", "012" and "1234567890". Without leading zeros a number has one spelling only, so
  // comparing ids as text is enough to find duplicates, and nine digits fit a 32-bit int.
  if (!station.id.empty() &&
      (!IsDecimalDigits(station.id) || station.id.front() == '0' || station.id.size() > 9)) {
    check.Add(station.where, "id " + Quoted(station.id) + " is not a decimal number from 1 to 999999999");
  }
  // The bit rate may be left out; only one that is given must be a number.
  if (!station.bitrate.empty() && !IsDecimalDigits(station.bitrate)) {
    check.Add(station.where, "bit rate " + Quoted(station.bitrate) + " is not a number of kbit/s");
  }
  check.Url(station.where, station.url);
  check.Unique("station id", station.id, station.where);
  check.Unique("station name", station.station, station.where);
  check.Unique("station address", station.url, station.where);
}

// Where the sources file a station: a category of the tree and genres of that category.
void CheckStationFiling(const RadioStation& station, const GenreTree& tree, Checker& check) {
  check.Required(station.where, "category", station.category);
  const auto category = tree.find(station.category);
  // Stops at an unknown category, as otherwise each of the station's genres would be reported too
  // for the same mistake.
  if (!station.category.empty() && category == tree.end()) {
    check.Add(station.where, "category " + Quoted(station.category) + " is not in the genre tree");
    return;
  }
  std::set<std::string> filed;
  for (const auto& genre : station.tree_genres) {
    if (!filed.insert(genre).second)
      check.Add(station.where, "genre " + Quoted(genre) + " stands twice in tree_genres");
    // An empty category gets this far without a match, so the end test must come before the
    // iterator is used.
    if (category == tree.end() || !category->second.count(genre)) {
      check.Add(station.where, "genre " + Quoted(genre) + " is not a genre of " + Quoted(station.category));
    }
  }
}

void CheckIdGroups(const Catalog& catalog, const GenreTree& tree, Checker& check) {
  std::set<std::string> captions, ids, grouped;
  for (const auto& [category, genres] : tree) {
    // Captions are compared in lower case, as Unique compares them, while ids are compared as they
    // stand.
    captions.insert(LowerAscii(category));
    for (const auto& genre : genres) captions.insert(LowerAscii(genre));
  }
  for (const auto& station : catalog.radio_stations) ids.insert(station.id);
  for (const auto& group : catalog.radio_ids) {
    check.Unique("id group", group.caption, group.where);
    if (!captions.count(LowerAscii(group.caption))) {
      check.Add(group.where, "id group " + Quoted(group.caption) + " names no caption of the genre tree");
    }
    std::set<std::string> in_group;
    for (const auto& id : group.ids) {
      if (!ids.count(id.name)) check.Add(id.where, "id " + Quoted(id.name) + " names no station record");
      // The sources derive the groups and file a station once per caption.
      if (!catalog.from_sources && !in_group.insert(id.name).second) {
        check.Add(id.where, "id " + Quoted(id.name) + " stands twice in group " + Quoted(group.caption));
      }
      grouped.insert(id.name);
    }
  }
  // The sources file every station through its category, which CheckStationFiling checks.
  if (catalog.from_sources) return;
  for (const auto& station : catalog.radio_stations) {
    // A station without an id was already reported by CheckStationRecord.
    if (!station.id.empty() && !grouped.count(station.id)) {
      check.Add(station.where, "station " + Quoted(station.station) + " stands in no id group");
    }
  }
}

void CheckRadio(const Catalog& catalog, Checker& check) {
  // Both later steps need the finished tree, the first only for catalogs from the sources.
  const GenreTree tree = CheckGenreTree(catalog, check);
  for (const auto& station : catalog.radio_stations) {
    CheckStationRecord(station, check);
    if (catalog.from_sources) CheckStationFiling(station, tree, check);
  }
  CheckIdGroups(catalog, tree, check);
}

// Returns the names in lower case, so callers must lower a genre before looking it up. As kind
// differs per menu, one genre may stand in both.
std::set<std::string> CheckMenu(const std::vector<NamedEntry>& menu, const std::string& kind,
                                Checker& check) {
  std::set<std::string> names;
  for (const auto& genre : menu) {
    check.Required(genre.where, "genre", genre.name);
    check.Unique(kind, genre.name, genre.where);
    names.insert(LowerAscii(genre.name));
  }
  return names;
}

void CheckTv(const Catalog& catalog, Checker& check) {
  const auto genres = CheckMenu(catalog.tv_genres, "TV genre", check);
  for (const auto& channel : catalog.tv_channels) {
    check.Required(channel.where, "station", channel.station);
    check.Required(channel.where, "descr", channel.descr);
    check.Required(channel.where, "genre", channel.genre);
    check.Required(channel.where, "url", channel.url);
    if (!channel.genre.empty() && !genres.count(LowerAscii(channel.genre))) {
      check.Add(channel.where, "genre " + Quoted(channel.genre) + " is not in the TV genre menu");
    }
    check.Url(channel.where, channel.url);
    check.Unique("TV channel name", channel.station, channel.where);
    check.Unique("TV channel address", channel.url, channel.where);
  }
}

bool IsReleaseDate(const std::string& date) {
  // The length test comes first and keeps the indexing in range. Only the form is checked, not the
  // calendar: "2024-13-45" passes.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  return IsDecimalDigits(date.substr(0, 4)) && IsDecimalDigits(date.substr(5, 2)) &&
         IsDecimalDigits(date.substr(8, 2));
}

void CheckTrailers(const Catalog& catalog, Checker& check) {
  const auto genres = CheckMenu(catalog.trailer_genres, "trailer genre", check);
  for (const auto& trailer : catalog.trailers) {
    check.Required(trailer.where, "genre", trailer.genre);
    check.Required(trailer.where, "title", trailer.title);
    check.Required(trailer.where, "rdate", trailer.rdate);
    check.Required(trailer.where, "credit", trailer.credit);
    if (!trailer.genre.empty() && !genres.count(LowerAscii(trailer.genre))) {
      check.Add(trailer.where, "genre " + Quoted(trailer.genre) + " is not in the trailer genre menu");
    }
    if (!trailer.rdate.empty() && !IsReleaseDate(trailer.rdate)) {
      check.Add(trailer.where, "release date " + Quoted(trailer.rdate) + " is not of the form YYYY-MM-DD");
    }
    check.Unique("trailer title", trailer.title, trailer.where);
    if (trailer.files.empty()) check.Add(trailer.where, "trailer " + Quoted(trailer.title) + " has no files");
    for (const auto& file : trailer.files) {
      check.Required(file.where, "res", file.res);
      check.Required(file.where, "url", file.url);
      check.Url(file.where, file.url);
      // A malformed address was reported just above, so only a well-formed one is tested for its
      // file type.
      if (ParseHttpUrl(file.url) && !IsPlayableTrailerUrl(file.url)) {
        check.Add(file.where,
                  "the trailer player cannot play " + Quoted(file.url) + " (MP4, MOV, M4V or WebM only)");
      }
      // The kind is shared by all trailers, so an address may not recur in another trailer either.
      check.Unique("trailer file address", file.url, file.where);
    }
  }
}

}  // namespace

bool IsPlayableTrailerUrl(const std::string& url) {
  const auto parsed = ParseHttpUrl(url);
  if (!parsed) return false;
  const auto dot = parsed->path.rfind('.');
  // The last dot must lie in the last path segment: "/v1.2/trailer" has no extension, while
  // "/clips/a.MP4" yields ".MP4", which is lowered and found.
  if (dot == std::string::npos || parsed->path.find('/', dot) != std::string::npos) return false;
  static const std::set<std::string> kPlayable{".mp4", ".mov", ".m4v", ".webm"};
  return kPlayable.count(LowerAscii(parsed->path.substr(dot))) > 0;
}

Faults CheckCatalog(const Catalog& catalog) {
  // The order of the three checks is also the order of the faults in the result.
  Checker check;
  CheckRadio(catalog, check);
  CheckTv(catalog, check);
  CheckTrailers(catalog, check);
  return check.Take();
}

}  // namespace awc::catalog
