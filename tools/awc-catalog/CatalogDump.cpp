/*
 * Renders a table tree as text by recursion: every level appends to the same string and hands its
 * groups an indent that is two blanks longer.
 */
#include "tools/awc-catalog/CatalogDump.h"

namespace awc::catalog {
namespace {

void DumpTable(const TVArr3& table, const std::string& indent, std::string& out) {
  for (int i = 0; i < table.ValueCount(); ++i) {
    out += indent + table.ValueNameAt(i) + " = " + table.ValueAt(i) + "\n";
  }
  for (int i = 0; i < table.GroupCount(); ++i) {
    out += indent + "[" + table.GroupNameAt(i) + "]\n";
    DumpTable(*table.GroupAt(i), indent + "  ", out);
  }
}

}  // namespace

std::string DumpTree(const TVArr3& root) {
  std::string out;
  DumpTable(root, "", out);
  return out;
}

}  // namespace awc::catalog
