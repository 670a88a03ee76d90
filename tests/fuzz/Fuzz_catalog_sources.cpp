// Catalog sources of any bytes: the input is cut at NUL bytes into the six files, in the order
// they are read (a missing part is a missing file); reading and then checking them reports faults
// and never fails otherwise.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "catalog/CatalogCheck.h"
#include "catalog/CatalogSources.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace awc::catalog;
  const char* names[] = {kRadioGenresFile, kRadioFile,         kTvGenresFile,
                         kTvFile,          kTrailerGenresFile, kTrailersFile};
  std::map<std::string, std::string> files;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (const char* name : names) {
    if (start > input.size()) break;
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    files[name] = input.substr(start, end - start);
    start = end + 1;
  }
  SourceRead read = ReadSources([&files](const std::string& file) -> std::unique_ptr<std::istream> {
    auto found = files.find(file);
    return found == files.end() ? nullptr : std::make_unique<std::istringstream>(found->second);
  });
  CheckCatalog(read.catalog);
  return 0;
}
