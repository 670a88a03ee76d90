/*
 * Appends named groups and finds them by name through index_, which is told of each new entry.
 * Entries are not removed, so positions stay fixed.
 */
#include "core/TVGroupListUnit.h"

#include "core/TVErrorsUnit.h"

const TVGroupList::Entry& TVGroupList::EntryAt(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(index);
  return entries_[static_cast<std::size_t>(index)];
}

const std::string& TVGroupList::NameAt(int index) const { return EntryAt(index).name; }

const std::shared_ptr<TVArr3>& TVGroupList::GroupAt(int index) const { return EntryAt(index).group; }

void TVGroupList::Add(std::string name, std::shared_ptr<TVArr3> group) {
  entries_.push_back(Entry{std::move(name), std::move(group)});
  // The name is read back from the entry because the parameter has been moved from.
  index_.Appended(entries_.back().name, Count() - 1);
}

int TVGroupList::IndexOfName(std::string_view name) const {
  return index_.Find(name, Count(), [this](int i) -> std::string_view {
    return entries_[static_cast<std::size_t>(i)].name;
  });
}
