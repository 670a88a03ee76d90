// TVLineList: an ordered list of lines "name=value" (byte strings) with a hash index over the
// names. The name of a line is its text before the first "="; its value is everything after that
// "=". Names compare byte for byte, or ignoring letter case (see TVUpperCaseUnit.h).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/TVNameIndexUnit.h"

class TVLineList {
 public:
  enum CaseMode { CaseSensitive, IgnoreCase };

  explicit TVLineList(CaseMode mode) : index_(mode == IgnoreCase) {}

  int Count() const { return static_cast<int>(lines_.size()); }
  // Positions outside 0 .. Count()-1 throw EIndexError.
  const std::string& LineAt(int index) const;
  std::string_view NameAt(int index) const;
  std::string_view ValueAt(int index) const;

  // Appends name "=" value; a name holding "=" therefore names the line by its part before it.
  void Add(std::string_view name, std::string_view value);
  void Delete(int index);
  // Position of the line added last under name, or -1.
  int IndexOfName(std::string_view name) const;

 private:
  static std::string_view NameOf(const std::string& line);

  std::vector<std::string> lines_;
  TVNameIndex index_;
};
