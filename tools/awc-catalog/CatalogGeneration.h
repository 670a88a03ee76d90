// The build step that turns the catalog sources into the built-in resource files.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>

namespace awc::catalog {

// Reads and checks the sources in sourceDir, writes each resource as a file named after it into
// outDir (leaving a file whose bytes are unchanged untouched), then reads the written files back
// through the program's reading path and checks them again. Faults go to err; returns whether
// there were none (nothing is written when the sources have faults).
bool GenerateResourceFiles(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir,
                           const std::string& key, std::ostream& err);

}  // namespace awc::catalog
