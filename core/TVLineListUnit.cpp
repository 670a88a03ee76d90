#include "core/TVLineListUnit.h"

#include <algorithm>

#include "core/TVErrorsUnit.h"

const TVLineList::Line& TVLineList::At(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(index);
  if (removed_lines_ > 0) DropRemovedLines();
  return lines_[static_cast<std::size_t>(index)];
}

std::string_view TVLineList::LineAt(int index) const { return Text(At(index)); }

std::string_view TVLineList::NameAt(int index) const { return Name(At(index)); }

std::string_view TVLineList::ValueAt(int index) const {
  const Line& line = At(index);
  return Text(line).substr(line.name_length + 1);
}

void TVLineList::Add(std::string_view name, std::string_view value) {
  const std::size_t offset = text_.size();
  text_.append(name).append(1, '=').append(value);
  const std::size_t name_length = std::min(name.find('='), name.size());
  lines_.push_back(Line{offset, name_length, text_.size() - offset, false});
  index_.Appended(name.substr(0, name_length), static_cast<int>(lines_.size()) - 1);
}

void TVLineList::Reserve(int lines, std::size_t name_and_value_bytes) {
  const auto count = static_cast<std::size_t>(std::max(lines, 0));
  lines_.reserve(lines_.size() + count);
  text_.reserve(text_.size() + name_and_value_bytes + count);  // one "=" a line
}

void TVLineList::Delete(int index) {
  At(index);  // checks the position and makes it the line's place in lines_
  RemoveSlot(index);
}

void TVLineList::DeleteName(std::string_view name) {
  const int slot = SlotOfName(name);
  if (slot >= 0) RemoveSlot(slot);
}

void TVLineList::RemoveSlot(int slot) {
  // The index must know the lines before one is marked removed: it is never built over them.
  index_.Build(static_cast<int>(lines_.size()),
               [this](int i) { return Name(lines_[static_cast<std::size_t>(i)]); });
  Line& line = lines_[static_cast<std::size_t>(slot)];
  index_.Removed(slot);
  line.removed = true;
  ++removed_lines_;
  deleted_bytes_ += line.length;
  CompactIfMostlyDeleted();
}

void TVLineList::DropRemovedLines() const {
  std::erase_if(lines_, [](const Line& line) { return line.removed; });
  removed_lines_ = 0;
  index_.Invalidate();
}

void TVLineList::CompactIfMostlyDeleted() {
  if (deleted_bytes_ < 4096 || deleted_bytes_ * 2 < text_.size()) return;
  DropRemovedLines();
  std::string kept;
  kept.reserve(text_.size() - deleted_bytes_);
  for (Line& line : lines_) {
    const std::size_t offset = kept.size();
    kept.append(Text(line));
    line.offset = offset;
  }
  text_ = std::move(kept);
  deleted_bytes_ = 0;
}

int TVLineList::SlotOfName(std::string_view name) const {
  return index_.Find(name, static_cast<int>(lines_.size()),
                     [this](int i) { return Name(lines_[static_cast<std::size_t>(i)]); });
}

int TVLineList::IndexOfName(std::string_view name) const {
  if (removed_lines_ > 0) DropRemovedLines();
  return SlotOfName(name);
}

std::optional<std::string_view> TVLineList::ValueOfName(std::string_view name) const {
  const int slot = SlotOfName(name);
  if (slot < 0) return std::nullopt;
  const Line& line = lines_[static_cast<std::size_t>(slot)];
  return Text(line).substr(line.name_length + 1);
}
