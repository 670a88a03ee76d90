// Reads the hand-edited catalog sources of catalogs/: UTF-8 tab-separated files whose first line
// names the columns. Blank lines are skipped; CR LF line ends are accepted.
#pragma once

#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <string>

#include "catalog/CatalogModel.h"

namespace awc::catalog {

struct SourceRead {
  Catalog catalog;
  // Faults of the files' shape (missing file, wrong columns, stray bytes); content faults are
  // CheckCatalog's.
  Faults faults;
};

// The source file names, in the order they are read.
inline constexpr const char* kRadioGenresFile = "radio_genres.tsv";
inline constexpr const char* kRadioFile = "radio.tsv";
inline constexpr const char* kTvGenresFile = "tv_genres.tsv";
inline constexpr const char* kTvFile = "tv.tsv";
inline constexpr const char* kTrailerGenresFile = "trailer_genres.tsv";
inline constexpr const char* kTrailersFile = "trailers.tsv";

SourceRead ReadSources(const std::filesystem::path& dir);
// The same from wherever open finds each file by its name; a null or failed stream is a missing file.
using SourceOpener = std::function<std::unique_ptr<std::istream>(const std::string& file)>;
SourceRead ReadSources(const SourceOpener& open);

}  // namespace awc::catalog
