// Writes a table in the catalog writing form, the form the built-in catalogs are generated in.
#pragma once

#include <map>
#include <string>

#include "core/TVArrUnit3.h"

namespace awc::catalog {

// The 1-based line of each written group's begin line (the root's is 0). A group's pair at
// position i has its name on line begin + 1 + 2 * i, as pairs come before subgroups.
using BeginLines = std::map<const TVArr3*, int>;

// The root's pairs, then its groups; a group is its begin line, its pairs (name line, value line),
// its subgroups written alike, and an end line. Lines are separated by CR LF; the last line has
// no line end.
std::string WriteBlockText(const TVArr3& root, BeginLines* begin_lines = nullptr);

}  // namespace awc::catalog
