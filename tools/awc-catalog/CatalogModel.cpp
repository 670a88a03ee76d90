#include "tools/awc-catalog/CatalogModel.h"

namespace awc::catalog {

std::string FormatFault(const Fault& fault) {
  return fault.where.file + ":" + std::to_string(fault.where.line) + ": " + fault.message;
}

}  // namespace awc::catalog
