#include "core/TVArrUnit3.h"

#include "core/TVErrorsUnit.h"

TVArr3Ptr TVArr3::GetGroup(const TVVariant& name) const {
  std::string storage;
  const int found = Groups_.IndexOfName(name.TextView(storage));
  return found < 0 ? nullptr : Groups_.GroupAt(found);
}

void TVArr3::AddGroup(const TVVariant& name, TVArr3Ptr group) {
  std::string n = name.ToText();
  group->Name_ = n;
  Groups_.Add(std::move(n), std::move(group));
}

void TVArr3::AppendGroup(TVArr3Ptr group) { AddGroup(GroupCount(), std::move(group)); }

TVArr3Ptr TVArr3::GroupAt(int index) const { return Groups_.GroupAt(index); }

int TVArr3::GroupCount() const { return Groups_.Count(); }

std::string TVArr3::GroupNameAt(int index) const { return Groups_.NameAt(index); }

void TVArr3::AddValue(const TVVariant& name, const TVVariant& value) {
  std::string nameStorage;
  std::string valueStorage;
  Values_.Add(name.TextView(nameStorage), value.TextView(valueStorage));
}

void TVArr3::AddText(std::string_view name, std::string_view value) { Values_.Add(name, value); }

void TVArr3::ReserveValues(int count, std::size_t nameAndValueBytes) {
  Values_.Reserve(count, nameAndValueBytes);
}

std::string TVArr3::GetValue(const TVVariant& name) const {
  std::string storage;
  const int found = Values_.IndexOfName(name.TextView(storage));
  return found < 0 ? std::string() : std::string(Values_.ValueAt(found));
}

std::string TVArr3::ValueAt(int index) const {
  if (index < 0) return {};
  return std::string(Values_.ValueAt(index));
}

int TVArr3::ValueCount() const { return Values_.Count(); }

std::string TVArr3::ValueNameAt(int index) const { return std::string(Values_.NameAt(index)); }
