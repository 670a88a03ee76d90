// Hash index from the names of an ordered list to the position of the entry added last under each
// name. It is built on the first lookup after a change and kept current by appends that follow.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

class TVNameIndex {
 public:
  explicit TVNameIndex(bool ignore_case) : ignore_case_(ignore_case) {}

  // Position of the last entry whose name matches, or -1. name_at(i) yields the name of entry i of
  // the count entries the list holds; it is called only while the index is rebuilt.
  template <typename NameAt>
  int Find(std::string_view name, int count, NameAt&& name_at) const {
    if (!positions_) {
      positions_ = std::make_unique<Positions>();
      positions_->reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) positions_->insert_or_assign(Key(name_at(i)), i);
    }
    const auto it = ignore_case_ ? positions_->find(Key(name)) : positions_->find(name);
    return it == positions_->end() ? -1 : it->second;
  }

  // An entry was appended at position. Appends without lookups in between cost nothing here.
  void Appended(std::string_view name, int position) {
    if (positions_) positions_->insert_or_assign(Key(name), position);
  }
  // Positions changed (an entry was removed): the next lookup rebuilds.
  void Invalidate() { positions_.reset(); }

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };

  std::string Key(std::string_view name) const;

  using Positions = std::unordered_map<std::string, int, Hash, std::equal_to<>>;

  bool ignore_case_;
  // Made by the first lookup; lists that are only built and read by position never hold one.
  mutable std::unique_ptr<Positions> positions_;
};
