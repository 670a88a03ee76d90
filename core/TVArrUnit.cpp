#include "core/TVArrUnit.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "core/TVErrorsUnit.h"

namespace {

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

// The line position a numeric key stands for. Whole numbers in any written form ("2", " +2",
// "2.0", "2e1") are positions; a number with a fraction, or one without any digit before its
// exponent (".", "e5"), names no line.
std::optional<long long> WholeNumber(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t digit = text.find_first_of("0123456789", first);
  const std::size_t exponent = text.find_first_of("eE", first);
  if (digit == std::string::npos || digit > exponent) return std::nullopt;
  const double value = std::strtod(text.c_str() + first, nullptr);
  if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 9.0e18) return std::nullopt;
  return static_cast<long long>(value);
}

}  // namespace

bool IsNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t bodyStart = i;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponentDigits = i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
    if (i == exponentDigits) return false;
  }
  return i > bodyStart && i == text.size();
}

void TVArr::SetValue(const TVVariant& key, const TVVariant& value) {
  const std::string k = key.ToText();
  const int existing = Values_.IndexOfName(k);
  if (existing >= 0) Values_.Delete(existing);
  std::string storage;
  Values_.Add(k, value.TextView(storage));
}

std::string TVArr::GetValue(const TVVariant& key) const {
  std::string storage;
  const int found = Values_.IndexOfName(key.TextView(storage));
  return found < 0 ? std::string() : std::string(Values_.ValueAt(found));
}

void TVArr::AttachChild(const TVVariant& key, std::unique_ptr<TVArr> child) {
  const std::string k = key.ToText();
  ChildKeys_.Add(k, "1");
  const int position = AppendChild(key, std::move(child));
  Children_[static_cast<std::size_t>(position)]->Name_ = k;
}

int TVArr::AppendChild(const TVVariant& key, std::unique_ptr<TVArr> child) {
  const int position = static_cast<int>(Children_.size());
  Children_.push_back(std::move(child));
  Values_.Add(key.ToText(), std::to_string(position));
  return position;
}

TVArr* TVArr::GetChild(const TVVariant& key) const {
  std::string k = key.ToText();
  if (IsNumber(k)) {
    const std::optional<long long> position = WholeNumber(k);
    if (!position) throw EIndexError(k);
    if (*position < 0 || *position >= Values_.Count()) throw EIndexError(*position);
    k = std::string(Values_.NameAt(static_cast<int>(*position)));
    if (k.empty()) return nullptr;
  }
  const int marker = ChildKeys_.IndexOfName(k);
  if (marker < 0 || ChildKeys_.ValueAt(marker).empty()) return nullptr;
  const int line = Values_.IndexOfName(k);
  if (line < 0) return nullptr;
  const std::string position(Values_.ValueAt(line));
  // A plain value set later under a child's key can hold any number; only a position that is a
  // child yields one.
  if (position.empty() || !IsNumber(position)) return nullptr;
  const std::optional<long long> child = WholeNumber(position);
  if (!child || *child < 0 || *child >= static_cast<long long>(Children_.size())) return nullptr;
  return Children_[static_cast<std::size_t>(*child)].get();
}
