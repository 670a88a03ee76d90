// TVGroupList: an ordered list of named references to grouped tables, with a hash index over the
// whole names that ignores letter case (see TVUpperCaseUnit.h).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/TVNameIndexUnit.h"

class TVArr3;

class TVGroupList {
 public:
  TVGroupList() : index_(true) {}

  int Count() const { return static_cast<int>(entries_.size()); }
  // Positions outside 0 .. Count()-1 throw EIndexError.
  const std::string& NameAt(int index) const;
  const std::shared_ptr<TVArr3>& GroupAt(int index) const;

  void Add(std::string name, std::shared_ptr<TVArr3> group);
  // Position of the entry added last under name, or -1.
  int IndexOfName(std::string_view name) const;

 private:
  struct Entry {
    std::string name;
    std::shared_ptr<TVArr3> group;
  };

  const Entry& EntryAt(int index) const;

  std::vector<Entry> entries_;
  TVNameIndex index_;
};
