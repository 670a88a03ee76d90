// TVArr: keyed value map of text values with child maps for nested data. Keys of Values are
// case-sensitive; keys of ChildKeys ignore letter case. Holds the settings and service replies.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/TVLineListUnit.h"
#include "core/TVVariantUnit.h"

// Whether text is a decimal number: blanks, optional sign, digits with optional fraction and
// exponent, nothing after.
bool IsNumber(const std::string& text);

class TVArr {
 public:
  TVArr() = default;
  TVArr(const TVArr&) = delete;
  TVArr& operator=(const TVArr&) = delete;

  void SetValue(const TVVariant& key, const TVVariant& value);
  // The text stored under key; the empty text when absent.
  std::string GetValue(const TVVariant& key) const;
  void AttachChild(const TVVariant& key, std::unique_ptr<TVArr> child);
  int AppendChild(const TVVariant& key, std::unique_ptr<TVArr> child);
  // The child attached under key, or nullptr. A numeric key names a line position of Values;
  // one outside the lines, or one that is not a whole number, throws EIndexError.
  TVArr* GetChild(const TVVariant& key) const;

  const std::string& Name() const { return name_; }

  // The raw lists, in the order the fields are declared.
  const TVLineList& Values() const { return values_; }
  const std::vector<std::unique_ptr<TVArr>>& Children() const { return children_; }
  const TVLineList& ChildKeys() const { return child_keys_; }

 private:
  TVLineList values_{TVLineList::CaseSensitive};
  std::vector<std::unique_ptr<TVArr>> children_;
  TVLineList child_keys_{TVLineList::IgnoreCase};
  std::string name_;
};
