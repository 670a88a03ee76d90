// awc-catalog-gen SOURCE_DIR OUT_DIR: the build step that generates the built-in catalog
// resources; it fails the build when the sources have a fault.
#include <iostream>

#include "awc_build_config.h"
#include "catalog/CatalogGeneration.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: awc-catalog-gen SOURCE_DIR OUT_DIR\n";
    return 2;
  }
  return awc::catalog::GenerateResourceFiles(argv[1], argv[2], awc::build::kKeyPhrase, std::cerr) ? 0 : 1;
}
