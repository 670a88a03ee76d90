// TVLineList: an ordered list of lines "name=value" (byte strings) with a hash index over the
// names. The name of a line is its text before the first "="; its value is everything after that
// "=". Names compare byte for byte, or ignoring letter case (see TVUpperCaseUnit.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/TVNameIndexUnit.h"

class TVLineList {
 public:
  enum CaseMode { CaseSensitive, IgnoreCase };

  explicit TVLineList(CaseMode mode) : index_(mode == IgnoreCase) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  // Positions outside 0 .. Count()-1 throw EIndexError. The views stay valid until the list
  // next changes.
  std::string_view LineAt(int index) const;
  std::string_view NameAt(int index) const;
  std::string_view ValueAt(int index) const;

  // Appends name "=" value; a name holding "=" therefore names the line by its part before it.
  void Add(std::string_view name, std::string_view value);
  void Delete(int index);
  // Makes room for that many more lines holding that many bytes of names and values in all.
  void Reserve(int lines, std::size_t name_and_value_bytes);
  // Position of the line added last under name, or -1.
  int IndexOfName(std::string_view name) const;

 private:
  // Lines live back to back in one text, so that adding a line allocates nothing of its own.
  struct Line {
    std::size_t offset;
    std::size_t name_length;
    std::size_t length;
  };

  const Line& At(int index) const;
  std::string_view Text(const Line& line) const {
    return std::string_view(text_).substr(line.offset, line.length);
  }
  // Drops the bytes of deleted lines once they make up most of the text.
  void CompactIfMostlyDeleted();

  std::string text_;
  std::vector<Line> lines_;
  std::size_t deleted_bytes_ = 0;
  TVNameIndex index_;
};
