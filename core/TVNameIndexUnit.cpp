#include "core/TVNameIndexUnit.h"

#include "core/TVUpperCaseUnit.h"

std::string TVNameIndex::Key(std::string_view name) const {
  return ignore_case_ ? UpperCaseText(name) : std::string(name);
}

int TVNameIndex::ChainOf(std::string_view name) const {
  const auto it = ignore_case_ ? built_->chains.find(Key(name)) : built_->chains.find(name);
  return it == built_->chains.end() ? -1 : it->second;
}

void TVNameIndex::Link(std::string_view name, int position) const {
  int chain = ChainOf(name);
  if (chain < 0) {
    chain = static_cast<int>(built_->last_of_chain.size());
    built_->chains.emplace(Key(name), chain);
    built_->last_of_chain.push_back(-1);
  }
  int& last = built_->last_of_chain[static_cast<std::size_t>(chain)];
  if (last >= 0) built_->next[static_cast<std::size_t>(last)] = position;
  built_->chain_of.push_back(chain);
  built_->previous.push_back(last);
  built_->next.push_back(-1);
  last = position;
}

void TVNameIndex::Removed(int position) {
  const auto at = static_cast<std::size_t>(position);
  const int before = built_->previous[at];
  const int after = built_->next[at];
  if (after >= 0) {
    built_->previous[static_cast<std::size_t>(after)] = before;
  } else {
    built_->last_of_chain[static_cast<std::size_t>(built_->chain_of[at])] = before;
  }
  if (before >= 0) built_->next[static_cast<std::size_t>(before)] = after;
  built_->previous[at] = -1;
  built_->next[at] = -1;
}
