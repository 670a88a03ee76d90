/*
 * Keeps the lines in one shared text, with a record of offset and lengths for each. Add appends to
 * both and updates the index; Delete removes only the record and counts its bytes as waste until
 * compaction copies the remaining lines together.
 */
#include "core/TVLineListUnit.h"

#include <algorithm>

#include "core/TVErrorsUnit.h"

const TVLineList::Line& TVLineList::At(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(index);
  return lines_[static_cast<std::size_t>(index)];
}

std::string_view TVLineList::LineAt(int index) const { return Text(At(index)); }

std::string_view TVLineList::NameAt(int index) const {
  const Line& line = At(index);
  return Text(line).substr(0, line.name_length);
}

std::string_view TVLineList::ValueAt(int index) const {
  const Line& line = At(index);
  return Text(line).substr(line.name_length + 1);
}

void TVLineList::Add(std::string_view name, std::string_view value) {
  const std::size_t offset = text_.size();
  text_.append(name).append(1, '=').append(value);
  // Adding "a=b" with value "c" gives the line "a=b=c" with name length 1, so its value reads
  // "b=c". Without "=" in the name, min turns npos into the full length.
  const std::size_t name_length = std::min(name.find('='), name.size());
  lines_.push_back(Line{offset, name_length, text_.size() - offset});
  index_.Appended(name.substr(0, name_length), Count() - 1);
}

void TVLineList::Reserve(int lines, std::size_t name_and_value_bytes) {
  const auto count = static_cast<std::size_t>(std::max(lines, 0));
  lines_.reserve(lines_.size() + count);
  text_.reserve(text_.size() + name_and_value_bytes + count);  // one "=" a line
}

void TVLineList::Delete(int index) {
  // At throws on a bad position before anything has changed.
  deleted_bytes_ += At(index).length;
  lines_.erase(lines_.begin() + index);
  index_.Invalidate();
  CompactIfMostlyDeleted();
}

void TVLineList::CompactIfMostlyDeleted() {
  // With 12000 bytes of text, 5000 deleted bytes are left alone and 6000 trigger the copy.
  if (deleted_bytes_ < 4096 || deleted_bytes_ * 2 < text_.size()) return;
  std::string kept;
  kept.reserve(text_.size() - deleted_bytes_);
  for (Line& line : lines_) {
    const std::size_t offset = kept.size();
    kept.append(Text(line));
    // Set only after the append, since Text still needs the old offset into the old text.
    line.offset = offset;
  }
  text_ = std::move(kept);
  deleted_bytes_ = 0;
}

int TVLineList::IndexOfName(std::string_view name) const {
  return index_.Find(name, Count(), [this](int i) {
    const Line& line = lines_[static_cast<std::size_t>(i)];
    return Text(line).substr(0, line.name_length);
  });
}
