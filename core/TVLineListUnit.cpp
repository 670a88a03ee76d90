#include "core/TVLineListUnit.h"

#include "core/TVErrorsUnit.h"

std::string_view TVLineList::NameOf(const std::string& line) {
  const std::string_view view(line);
  return view.substr(0, view.find('='));
}

const std::string& TVLineList::LineAt(int index) const {
  if (index < 0 || index >= Count()) throw EIndexError(index);
  return lines_[static_cast<std::size_t>(index)];
}

std::string_view TVLineList::NameAt(int index) const { return NameOf(LineAt(index)); }

std::string_view TVLineList::ValueAt(int index) const {
  const std::string_view line(LineAt(index));
  const std::size_t separator = line.find('=');
  return separator == std::string_view::npos ? std::string_view() : line.substr(separator + 1);
}

void TVLineList::Add(std::string_view name, std::string_view value) {
  std::string line;
  line.reserve(name.size() + 1 + value.size());
  line.append(name).append(1, '=').append(value);
  lines_.push_back(std::move(line));
  index_.Appended(NameOf(lines_.back()), Count() - 1);
}

void TVLineList::Delete(int index) {
  LineAt(index);  // range check
  lines_.erase(lines_.begin() + index);
  index_.Invalidate();
}

int TVLineList::IndexOfName(std::string_view name) const {
  return index_.Find(name, Count(), [this](int i) { return NameOf(lines_[static_cast<std::size_t>(i)]); });
}
