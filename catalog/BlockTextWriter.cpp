/*
 * Walks the table depth first, gathers the lines in one string, and notes in the optional map
 * where each group begins.
 */
#include "catalog/BlockTextWriter.h"

namespace awc::catalog {
namespace {

class Writer {
 public:
  explicit Writer(BeginLines* begin_lines) : begin_lines_(begin_lines) {}

  void Contents(const TVArr3& table) {
    // line_ counts the lines written so far, so here it is the number of the begin line just
    // written.
    if (begin_lines_) (*begin_lines_)[&table] = line_;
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
    // Tests the count, not the text, so that an empty first line still gets its separator.
    if (line_ > 0) text_ += "\r\n";
    text_ += line;
    ++line_;
  }

  BeginLines* begin_lines_;
  std::string text_;
  int line_ = 0;
};

}  // namespace

std::string WriteBlockText(const TVArr3& root, BeginLines* begin_lines) {
  Writer writer(begin_lines);
  writer.Contents(root);
  return writer.Take();
}

}  // namespace awc::catalog
