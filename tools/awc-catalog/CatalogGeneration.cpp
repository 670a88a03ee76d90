/*
 * Turns a directory of catalog sources into resources and checks them twice: the catalog read from
 * the sources, and the catalog read back from the generated bytes. One entry point writes the
 * resources to a directory, and the other keeps them in memory and returns them. Both share the
 * same generating and checking steps and differ in the loader used for reading back. Faults go to
 * err, and any fault makes the call fail.
 */
#include "tools/awc-catalog/CatalogGeneration.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "tools/awc-catalog/CatalogCheck.h"
#include "tools/awc-catalog/CatalogGenerator.h"
#include "tools/awc-catalog/CatalogResources.h"
#include "tools/awc-catalog/CatalogSources.h"

namespace awc::catalog {
namespace {

// A file that cannot be opened also reads as empty, so callers have to test for existence
// themselves.
std::string ReadFileOrEmpty(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Rewrites path only when its bytes change, so that an unchanged catalog rebuilds nothing.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& bytes) {
  // Without the exists test, a missing file would equal empty bytes and would not be created.
  if (std::filesystem::exists(path) && ReadFileOrEmpty(path) == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

// Sorts the caller's list in place and returns true when there was nothing to report, so true
// means go on.
bool Report(Faults& faults, std::ostream& err) {
  SortFaults(faults);
  for (const auto& fault : faults) err << FormatFault(fault) << "\n";
  return faults.empty();
}

std::optional<std::vector<GeneratedResource>> GenerateFromSources(const std::filesystem::path& sourceDir,
                                                                  const std::string& key, std::ostream& err) {
  SourceRead sources = ReadSources(sourceDir);
  // Catalog faults join the reading faults before the report, so one run shows both kinds, and
  // nothing is generated while any remain.
  for (auto& fault : CheckCatalog(sources.catalog)) sources.faults.push_back(std::move(fault));
  if (!Report(sources.faults, err)) return std::nullopt;
  return GenerateResources(sources.catalog, key);
}

// Reads the built resources back as the program reads them and checks what it would see.
bool CheckBuilt(const ResourceLoader& load, const std::string& key, std::ostream& err) {
  ResourceRead built = ReadResources(load, key);
  for (auto& fault : CheckCatalog(built.catalog)) built.faults.push_back(std::move(fault));
  return Report(built.faults, err);
}

}  // namespace

bool GenerateResourceFiles(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir,
                           const std::string& key, std::ostream& err) {
  const auto resources = GenerateFromSources(sourceDir, key, err);
  if (!resources) return false;

  std::filesystem::create_directories(outDir);
  for (const auto& resource : *resources) {
    if (!WriteIfChanged(outDir / resource.name, resource.bytes)) {
      err << (outDir / resource.name).string() << ": cannot write the file\n";
      return false;
    }
  }

  // Runs after the files are written, so a false result here leaves them in outDir.
  return CheckBuilt(LoadFromDirectory(outDir), key, err);
}

std::optional<std::vector<GeneratedResource>> GenerateCheckedResources(const std::filesystem::path& sourceDir,
                                                                       const std::string& key,
                                                                       std::ostream& err) {
  auto resources = GenerateFromSources(sourceDir, key, err);
  if (!resources) return std::nullopt;
  // Looks the name up in the resources just generated. It refers to them by reference, so it must
  // not outlive this call; a name that was not generated throws.
  const ResourceLoader fromMemory = [&](const std::string& name) -> std::string {
    for (const auto& resource : *resources) {
      if (resource.name == name) return resource.bytes;
    }
    throw std::runtime_error("Resource " + name + " not found");
  };
  if (!CheckBuilt(fromMemory, key, err)) return std::nullopt;
  return resources;
}

}  // namespace awc::catalog
