// Prints a catalog table as an indented tree: "[name]" for a group, "name = value" for a pair,
// two blanks of indent per level; a table's pairs before its groups.
#pragma once

#include <string>

#include "core/TVArrUnit3.h"

namespace awc::catalog {

std::string DumpTree(const TVArr3& root);

}  // namespace awc::catalog
