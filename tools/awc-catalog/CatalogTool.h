// The command line of awc-catalog, for whoever maintains the catalogs.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace awc::catalog {

// Runs one command (args without the program name) and returns the exit code: 0 success,
// 1 when check finds faults or probe finds addresses that are not live, 2 for bad usage or
// bad input. The built-in resources are those of the platform registry.
int RunCatalogTool(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
                   std::ostream& err);

}  // namespace awc::catalog
