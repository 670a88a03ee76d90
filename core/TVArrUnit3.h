// TVArr3: grouped table; an ordered list of name=value pairs plus an ordered list of named groups
// that are themselves TVArr3. Names ignore letter case; groups are shared, not owned.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "core/TVGroupListUnit.h"
#include "core/TVLineListUnit.h"
#include "core/TVVariantUnit.h"

class TVArr3;
using TVArr3Ptr = std::shared_ptr<TVArr3>;

class TVArr3 {
 public:
  TVArr3() = default;
  TVArr3(const TVArr3&) = delete;
  TVArr3& operator=(const TVArr3&) = delete;

  // The group added last under name (letter case ignored), or nullptr.
  TVArr3Ptr GetGroup(const TVVariant& name) const;
  void AddGroup(const TVVariant& name, TVArr3Ptr group);
  // AddGroup under the decimal text of GroupCount().
  void AppendGroup(TVArr3Ptr group);
  // Positions outside 0 .. count-1 throw EIndexError.
  TVArr3Ptr GroupAt(int index) const;
  int GroupCount() const;
  std::string GroupNameAt(int index) const;

  void AddValue(const TVVariant& name, const TVVariant& value);
  // AddValue for a name and value that are text already, without the variant round trip (the
  // block text reader adds every pair of a catalog this way).
  void AddText(std::string_view name, std::string_view value);
  // Makes room for that many more pairs of that many bytes in all, before adding them.
  void ReserveValues(int count, std::size_t name_and_value_bytes);
  // The value added last under name (letter case ignored); the empty text when absent.
  std::string GetValue(const TVVariant& name) const;
  // The empty text for a negative index; EIndexError at count or more.
  std::string ValueAt(int index) const;
  int ValueCount() const;
  std::string ValueNameAt(int index) const;

  const std::string& Name() const { return name_; }

 private:
  TVLineList values_{TVLineList::IgnoreCase};
  TVGroupList groups_;
  std::string name_;
};
