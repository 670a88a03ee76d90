#include "catalog/CatalogModel.h"

#include <algorithm>

namespace awc::catalog {

std::string FormatFault(const Fault& fault) {
  return fault.where.file + ":" + std::to_string(fault.where.line) + ": " + fault.message;
}

void SortFaults(Faults& faults) {
  std::stable_sort(faults.begin(), faults.end(), [](const Fault& a, const Fault& b) {
    return a.where.file != b.where.file ? a.where.file < b.where.file : a.where.line < b.where.line;
  });
}

}  // namespace awc::catalog
