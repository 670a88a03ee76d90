/*
 * Keeps pairs and groups in two separate lists and passes the work on to them. Adding never
 * replaces an earlier entry of the same name; it stays reachable by position, while lookup by name
 * yields the newest.
 */
#include "core/TVArrUnit3.h"

#include "core/TVErrorsUnit.h"

TVArr3Ptr TVArr3::GetGroup(const TVVariant& name) const {
  std::string storage;
  const int found = groups_.IndexOfName(name.TextView(storage));
  return found < 0 ? nullptr : groups_.GroupAt(found);
}

void TVArr3::AddGroup(const TVVariant& name, TVArr3Ptr group) {
  std::string n = name.ToText();
  // The name is written into the shared group itself, so a group added in two places carries the
  // name given last. The group must not be null.
  group->name_ = n;
  groups_.Add(std::move(n), std::move(group));
}

// The count is taken before the add, so the first group is named "0" and the fourth "3".
void TVArr3::AppendGroup(TVArr3Ptr group) { AddGroup(GroupCount(), std::move(group)); }

TVArr3Ptr TVArr3::GroupAt(int index) const { return groups_.GroupAt(index); }

int TVArr3::GroupCount() const { return groups_.Count(); }

std::string TVArr3::GroupNameAt(int index) const { return groups_.NameAt(index); }

void TVArr3::AddValue(const TVVariant& name, const TVVariant& value) {
  // Two buffers are needed because both views must hold until Add has copied them.
  std::string name_storage;
  std::string value_storage;
  values_.Add(name.TextView(name_storage), value.TextView(value_storage));
}

void TVArr3::AddText(std::string_view name, std::string_view value) { values_.Add(name, value); }

void TVArr3::ReserveValues(int count, std::size_t name_and_value_bytes) {
  values_.Reserve(count, name_and_value_bytes);
}

std::string TVArr3::GetValue(const TVVariant& name) const {
  std::string storage;
  const int found = values_.IndexOfName(name.TextView(storage));
  return found < 0 ? std::string() : std::string(values_.ValueAt(found));
}

std::string TVArr3::ValueAt(int index) const {
  if (index < 0) return {};
  return std::string(values_.ValueAt(index));
}

int TVArr3::ValueCount() const { return values_.Count(); }

std::string TVArr3::ValueNameAt(int index) const { return std::string(values_.NameAt(index)); }
