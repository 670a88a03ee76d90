// The catalogs as the catalog tool sees them: one model whether it was read from the hand-edited
// sources in catalogs/ or from the built resources, so that one set of checks serves both.
#pragma once

#include <string>
#include <vector>

namespace awc::catalog {

// Where a datum was read: a source file or resource name, and its 1-based line.
struct Where {
  std::string file;
  int line = 0;
};

struct Fault {
  Where where;
  std::string message;
};
using Faults = std::vector<Fault>;

// "file:line: message"
std::string FormatFault(const Fault& fault);
// Orders faults by file, then line, keeping the order of faults on the same line.
void SortFaults(Faults& faults);

struct NamedEntry {
  std::string name;
  Where where;
};

struct RadioCategory {
  std::string name;
  Where where;
  std::vector<NamedEntry> genres;
};

struct RadioStation {
  std::string id;
  std::string station;
  std::string genres;
  std::string bitrate;
  std::string url;
  // Where the sources file the station in the genre tree; empty when read from the resources,
  // which file it through the id groups instead.
  std::string category;
  std::vector<std::string> tree_genres;
  Where where;
};

// The stations listed under one caption of the genre tree.
struct IdGroup {
  std::string caption;
  Where where;
  std::vector<NamedEntry> ids;
};

struct TvChannel {
  std::string station;
  std::string descr;
  std::string genre;
  std::string url;
  Where where;
};

struct TrailerFile {
  std::string res;
  std::string url;
  Where where;
};

struct Trailer {
  std::string genre;
  std::string title;
  std::string rdate;
  // Licence attribution the film's licence asks for; shown with each file's resolution label.
  std::string credit;
  Where where;
  std::vector<TrailerFile> files;
};

struct Catalog {
  // True when read from catalogs/, whose id groups are derived from the stations' tree genres.
  bool from_sources = false;
  std::vector<RadioCategory> radio_genres;
  std::vector<RadioStation> radio_stations;
  std::vector<IdGroup> radio_ids;
  std::vector<NamedEntry> tv_genres;
  std::vector<TvChannel> tv_channels;
  std::vector<NamedEntry> trailer_genres;
  std::vector<Trailer> trailers;
};

}  // namespace awc::catalog
