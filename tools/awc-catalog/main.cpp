// awc-catalog: packs, unpacks, dumps, checks and probes the catalogs; carries the program's
// built-in resources so that it shows the very bytes the program reads.
#include <iostream>
#include <string>
#include <vector>

#include "platform/resources/BuiltinResources.h"
#include "tools/awc-catalog/CatalogTool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  platform::RegisterBuiltinResources();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return awc::catalog::RunCatalogTool(args, std::cin, std::cout, std::cerr);
}
