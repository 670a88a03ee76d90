/*
 * Flattens a TVArr3 tree into text, giving each name, value and group marker a line of its own.
 * Contents recurses through the groups, while one line count runs on across all levels.
 */
#include "tools/awc-catalog/BlockTextWriter.h"

namespace awc::catalog {
namespace {

class Writer {
 public:
  explicit Writer(BeginLines* beginLines) : beginLines_(beginLines) {}

  void Contents(const TVArr3& table) {
    // Records the zero-based line where a table's contents begin. With one pair in the root, the
    // root gets 0 and its first group 3, just after its "___begin_" line at 2.
    if (beginLines_) (*beginLines_)[&table] = line_;
    for (int i = 0; i < table.ValueCount(); ++i) {
      Line(table.ValueNameAt(i));
      Line(table.ValueAt(i));
    }
    for (int i = 0; i < table.GroupCount(); ++i) {
      Line("___begin_" + table.GroupNameAt(i));
      Contents(*table.GroupAt(i));
      Line("___end");
    }
  }

  std::string Take() { return std::move(text_); }

 private:
  void Line(const std::string& line) {
    // The break goes before each line but the first, so the text ends without one.
    if (line_ > 0) text_ += "\r\n";
    text_ += line;
    ++line_;
  }

  BeginLines* beginLines_;
  std::string text_;
  int line_ = 0;
};

}  // namespace

std::string WriteBlockText(const TVArr3& root, BeginLines* beginLines) {
  Writer writer(beginLines);
  writer.Contents(root);
  return writer.Take();
}

}  // namespace awc::catalog
