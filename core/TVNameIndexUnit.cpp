#include "core/TVNameIndexUnit.h"

#include "core/TVUpperCaseUnit.h"

std::string TVNameIndex::Key(std::string_view name) const {
  return ignore_case_ ? UpperCaseText(name) : std::string(name);
}

std::size_t TVNameIndex::SlotOf(std::string_view key, std::size_t hash) const {
  const std::size_t mask = built_->table.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Slot& slot = built_->table[at];
    if (slot.chain < 0) return at;
    if (slot.hash == hash && built_->chains[static_cast<std::size_t>(slot.chain)].key == key) return at;
  }
}

void TVNameIndex::Reserve(std::size_t chains) const {
  const std::size_t needed = 2 * (built_->chains.size() + chains);
  if (needed <= built_->table.size()) return;
  std::size_t size = 16;
  while (size < needed) size *= 2;
  std::vector<Slot> table(size, Slot{0, -1});
  for (const Slot& slot : built_->table) {
    if (slot.chain < 0) continue;
    std::size_t at = slot.hash & (size - 1);
    while (table[at].chain >= 0) at = (at + 1) & (size - 1);
    table[at] = slot;
  }
  built_->table = std::move(table);
}

int TVNameIndex::ChainOf(std::string_view name) const {
  if (built_->chains.empty()) return -1;
  const std::string folded = ignore_case_ ? Key(name) : std::string();
  const std::string_view key = ignore_case_ ? std::string_view(folded) : name;
  return built_->table[SlotOf(key, std::hash<std::string_view>{}(key))].chain;
}

void TVNameIndex::Link(std::string_view name, int position) const {
  Reserve(1);
  std::string folded = ignore_case_ ? Key(name) : std::string();
  const std::string_view key = ignore_case_ ? std::string_view(folded) : name;
  const std::size_t hash = std::hash<std::string_view>{}(key);
  Slot& slot = built_->table[SlotOf(key, hash)];
  if (slot.chain < 0) {
    slot = Slot{hash, static_cast<int>(built_->chains.size())};
    built_->chains.push_back(Chain{ignore_case_ ? std::move(folded) : std::string(name), -1});
  }
  int& last = built_->chains[static_cast<std::size_t>(slot.chain)].last;
  if (last >= 0) built_->entries[static_cast<std::size_t>(last)].next = position;
  built_->entries.push_back(Entry{slot.chain, last, -1});
  last = position;
}

void TVNameIndex::Removed(int position) {
  Entry& entry = built_->entries[static_cast<std::size_t>(position)];
  if (entry.next >= 0) {
    built_->entries[static_cast<std::size_t>(entry.next)].previous = entry.previous;
  } else {
    built_->chains[static_cast<std::size_t>(entry.chain)].last = entry.previous;
  }
  if (entry.previous >= 0) built_->entries[static_cast<std::size_t>(entry.previous)].next = entry.next;
  entry.previous = -1;
  entry.next = -1;
}
