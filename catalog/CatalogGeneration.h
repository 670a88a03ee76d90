// The build step that turns the catalog sources into the built-in resource files.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "catalog/CatalogGenerator.h"

namespace awc::catalog {

// Reads and checks the sources in source_dir, writes each resource as a file named after it into
// out_dir (leaving a file whose bytes are unchanged untouched), then reads the written files back
// through the program's reading path and checks them again. Faults go to err; returns whether
// there were none (nothing is written when the sources have faults).
bool GenerateResourceFiles(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir,
                           const std::string& key, std::ostream& err);

// The same steps without files, for a program that reads catalog sources at run time: reads and
// checks the sources in source_dir, generates the resources, reads them back from memory through
// the program's reading path and checks them again. Faults go to err; returns the resources, or
// nothing when there was a fault.
std::optional<std::vector<GeneratedResource>> GenerateCheckedResources(
    const std::filesystem::path& source_dir, const std::string& key, std::ostream& err);

}  // namespace awc::catalog
