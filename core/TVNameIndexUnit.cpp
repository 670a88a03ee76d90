/*
 * Makes the index key, folded to upper case when case is ignored.
 */
#include "core/TVNameIndexUnit.h"

#include "core/TVUpperCaseUnit.h"

std::string TVNameIndex::Key(std::string_view name) const {
  return ignore_case_ ? UpperCaseText(name) : std::string(name);
}
