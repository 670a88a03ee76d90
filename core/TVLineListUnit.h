// TVLineList: an ordered list of lines "name=value" (byte strings) with a hash index over the
// names. The name of a line is its text before the first "="; its value is everything after that
// "=". Names compare byte for byte, or ignoring letter case (see TVUpperCaseUnit.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/TVNameIndexUnit.h"

class TVLineList {
 public:
  enum CaseMode { CaseSensitive, IgnoreCase };

  explicit TVLineList(CaseMode mode) : index_(mode == IgnoreCase) {}

  int Count() const { return static_cast<int>(lines_.size()) - removed_lines_; }
  // Positions outside 0 .. Count()-1 throw EIndexError. The views stay valid until the list
  // next changes.
  std::string_view LineAt(int index) const;
  std::string_view NameAt(int index) const;
  std::string_view ValueAt(int index) const;

  // Appends name "=" value; a name holding "=" therefore names the line by its part before it.
  void Add(std::string_view name, std::string_view value);
  void Delete(int index);
  // Deletes the line IndexOfName(name) gives, if there is one. Unlike a Delete by position it
  // renumbers nothing, so a run of replacements costs each one the same however long the list is.
  void DeleteName(std::string_view name);
  // Makes room for that many more lines holding that many bytes of names and values in all.
  void Reserve(int lines, std::size_t name_and_value_bytes);
  // Position of the line added last under name, or -1.
  int IndexOfName(std::string_view name) const;
  // The value of the line IndexOfName(name) gives; no value when there is none.
  std::optional<std::string_view> ValueOfName(std::string_view name) const;

 private:
  // Lines live back to back in one text, so that adding a line allocates nothing of its own.
  // A line deleted by name stays in lines_, marked removed, until a position is next asked for:
  // positions are counted only then, once for the whole run of deletions.
  struct Line {
    std::size_t offset;
    std::size_t name_length;
    std::size_t length;
    bool removed;
  };

  const Line& At(int index) const;
  // Position in lines_ of the line added last under name, or -1; removed lines are never found.
  int SlotOfName(std::string_view name) const;
  void RemoveSlot(int slot);
  // Drops the removed lines from lines_, which renumbers the rest.
  void DropRemovedLines() const;
  std::string_view Text(const Line& line) const {
    return std::string_view(text_).substr(line.offset, line.length);
  }
  // Drops the bytes of deleted lines once they make up most of the text.
  void CompactIfMostlyDeleted();

  std::string_view Name(const Line& line) const { return Text(line).substr(0, line.name_length); }

  std::string text_;
  // Changed by reads only to drop removed lines, which moves none of the bytes of text_.
  mutable std::vector<Line> lines_;
  mutable int removed_lines_ = 0;
  std::size_t deleted_bytes_ = 0;
  // Built whenever lines_ holds removed lines, which it has been told of; a cache of positions,
  // so reads that renumber the lines invalidate it.
  mutable TVNameIndex index_;
};
