#include "catalog/CatalogGeneration.h"

#include <fstream>
#include <iterator>
#include <ostream>
#include <stdexcept>

#include "catalog/CatalogCheck.h"
#include "catalog/CatalogGenerator.h"
#include "catalog/CatalogResources.h"
#include "catalog/CatalogSources.h"

namespace awc::catalog {
namespace {

std::string ReadFileOrEmpty(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Rewrites path only when its bytes change, so that an unchanged catalog rebuilds nothing.
bool WriteIfChanged(const std::filesystem::path& path, const std::string& bytes) {
  if (std::filesystem::exists(path) && ReadFileOrEmpty(path) == bytes) return true;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  return static_cast<bool>(out);
}

bool Report(Faults& faults, std::ostream& err) {
  SortFaults(faults);
  for (const auto& fault : faults) err << FormatFault(fault) << "\n";
  return faults.empty();
}

std::optional<std::vector<GeneratedResource>> GenerateFromSources(const std::filesystem::path& source_dir,
                                                                  const std::string& key, std::ostream& err) {
  SourceRead sources = ReadSources(source_dir);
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

bool GenerateResourceFiles(const std::filesystem::path& source_dir, const std::filesystem::path& out_dir,
                           const std::string& key, std::ostream& err) {
  const auto resources = GenerateFromSources(source_dir, key, err);
  if (!resources) return false;

  std::filesystem::create_directories(out_dir);
  for (const auto& resource : *resources) {
    if (!WriteIfChanged(out_dir / resource.name, resource.bytes)) {
      err << (out_dir / resource.name).string() << ": cannot write the file\n";
      return false;
    }
  }

  return CheckBuilt(LoadFromDirectory(out_dir), key, err);
}

std::optional<std::vector<GeneratedResource>> GenerateCheckedResources(
    const std::filesystem::path& source_dir, const std::string& key, std::ostream& err) {
  auto resources = GenerateFromSources(source_dir, key, err);
  if (!resources) return std::nullopt;
  const ResourceLoader from_memory = [&](const std::string& name) -> std::string {
    for (const auto& resource : *resources) {
      if (resource.name == name) return resource.bytes;
    }
    throw std::runtime_error("Resource " + name + " not found");
  };
  if (!CheckBuilt(from_memory, key, err)) return std::nullopt;
  return resources;
}

}  // namespace awc::catalog
