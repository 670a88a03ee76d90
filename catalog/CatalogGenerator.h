// Generates the seven built-in catalog resources from the catalog model.
#pragma once

#include <string>
#include <vector>

#include "catalog/CatalogModel.h"

namespace awc::catalog {

struct GeneratedResource {
  std::string name;
  std::string text;   // the block text
  std::string bytes;  // what the program carries: text itself, or text packed with the key
};

// The resources in the order of kCatalogResources. The same catalog and key give the same bytes.
std::vector<GeneratedResource> GenerateResources(const Catalog& catalog, const std::string& key);

// The resolution label a trailer file is listed with: its resolution and the film's credit,
// so that the attribution its licence asks for shows next to what plays.
std::string TrailerFileLabel(const std::string& res, const std::string& credit);

}  // namespace awc::catalog
