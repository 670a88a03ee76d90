// The seven built-in catalog resources, read back into the catalog model through the program's
// own reading path (LoadResource, Inflate, Descramble, ReadText) to check what was built.
#pragma once

#include <array>
#include <filesystem>
#include <functional>
#include <string>

#include "catalog/CatalogModel.h"

namespace awc::catalog {

inline constexpr const char* kRadioGenres = "RADIO_GETGENRES";
inline constexpr const char* kRadioStationIds = "RADIO_GETALLSTATIONSIDS";
inline constexpr const char* kRadioStations = "RADIO_GETALLSTATIONS";
inline constexpr const char* kTvGenres = "TV_GETGENRES";
inline constexpr const char* kTvStations = "TV_GETALLSTATIONS";
inline constexpr const char* kTrailerMenu = "MOVIETRAILERS_TREEMENU";
inline constexpr const char* kTrailers = "MOVIETRAILERS_GETALL";

inline constexpr std::array<const char*, 7> kCatalogResources{
    kRadioGenres, kRadioStationIds, kRadioStations, kTvGenres, kTvStations, kTrailerMenu, kTrailers};

// The two radio tables the program reads as plain block text; the other five are packed.
bool IsPackedResource(const std::string& name);

// The bytes of a resource by name; throws (with a message naming it) when there is none.
using ResourceLoader = std::function<std::string(const std::string& name)>;

// Loads each resource from the file named after it in dir (as the build writes them).
ResourceLoader LoadFromDirectory(const std::filesystem::path& dir);

// The block text of a resource: the bytes as they are, or unpacked with key.
std::string ResourceText(const std::string& name, const ResourceLoader& load, const std::string& key);

struct ResourceRead {
  Catalog catalog;
  // Resources that cannot be loaded or unpacked, lines not in the writing form, pairs or groups
  // not named by their positions where the program looks them up by position.
  Faults faults;
};

ResourceRead ReadResources(const ResourceLoader& load, const std::string& key);

}  // namespace awc::catalog
