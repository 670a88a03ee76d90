// Hash index from the names of an ordered list to the position of the entry added last under each
// name. It is built on the first lookup after a change of positions and kept current by the
// appends and removals that follow.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TVNameIndex {
 public:
  explicit TVNameIndex(bool ignore_case) : ignore_case_(ignore_case) {}

  // Position of the last entry whose name matches, or -1. name_at(i) yields the name of entry i of
  // the count entries the list holds; it is called only while the index is built.
  template <typename NameAt>
  int Find(std::string_view name, int count, NameAt&& name_at) const {
    Build(count, name_at);
    const int chain = ChainOf(name);
    return chain < 0 ? -1 : built_->chains[static_cast<std::size_t>(chain)].last;
  }

  // Builds the index over entries 0 .. count-1 unless it is built already.
  template <typename NameAt>
  void Build(int count, NameAt&& name_at) const {
    if (built_) return;
    built_ = std::make_unique<Built>();
    Reserve(static_cast<std::size_t>(count));
    built_->entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) Link(name_at(i), i);
  }

  // An entry was appended at position, the one after the last the index knows. Appends without
  // lookups in between cost nothing here.
  void Appended(std::string_view name, int position) {
    if (built_) Link(name, position);
  }
  // The entry at position is gone while the other entries keep their positions: a lookup of its
  // name then finds the entry added before it under that name. Needs a built index.
  void Removed(int position);
  // Positions changed: the next lookup rebuilds.
  void Invalidate() { built_.reset(); }

 private:
  // The entries of one name form a chain, linked both ways so that any of them leaves it at once.
  // A name keeps its chain while the index lives, even with no entries left, so that replacing an
  // entry (removing it, appending one of the same name) allocates nothing.
  struct Chain {
    std::string key;  // the name as compared (upper case when case is ignored)
    int last;         // the chain's last entry, -1 when it has none
  };
  struct Entry {
    int chain;     // of the entry's name
    int previous;  // the entry before it in its chain, or -1
    int next;      // the entry after it in its chain, or -1
  };
  // A slot of the open-addressing table from keys to chains: flat, so that a lookup in a large
  // index costs a miss or two of the cache rather than a walk through scattered nodes.
  struct Slot {
    std::size_t hash;
    int chain;  // -1: empty
  };
  struct Built {
    std::vector<Slot> table;  // a power of two of slots, at most half of them in use
    std::vector<Chain> chains;
    std::vector<Entry> entries;  // by position
  };

  std::string Key(std::string_view name) const;
  // The slot of key: the one holding its chain, or the empty one where it would go.
  std::size_t SlotOf(std::string_view key, std::size_t hash) const;
  // Makes the table large enough for chains more names, keeping at most half of the slots in use.
  void Reserve(std::size_t chains) const;
  // The chain of name, or -1.
  int ChainOf(std::string_view name) const;
  // Makes position, the next one, the last entry under name.
  void Link(std::string_view name, int position) const;

  bool ignore_case_;
  // Made by the first lookup; lists that are only built and read by position never hold one.
  mutable std::unique_ptr<Built> built_;
};
