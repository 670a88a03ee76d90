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
  // Relies on the caller having passed the text through IsNumber, so a character other than a
  // blank exists here.
  const std::size_t first = text.find_first_not_of(' ');
  const std::size_t digit = text.find_first_of("0123456789", first);
  const std::size_t exponent = text.find_first_of("eE", first);
  if (digit == std::string::npos || digit > exponent) return std::nullopt;
  const double value = std::strtod(text.c_str() + first, nullptr);
  // The size limit keeps the cast below within the range of long long; "1e400" becomes infinite
  // and is turned away by isfinite.
  if (!std::isfinite(value) || value != std::trunc(value) || std::fabs(value) > 9.0e18) return std::nullopt;
  return static_cast<long long>(value);
}

}  // namespace

bool IsNumber(const std::string& text) {
  std::size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  if (text[i] == '+' || text[i] == '-') ++i;
  const std::size_t body_start = i;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t exponent_digits = i;
    while (i < text.size() && IsDecimalDigit(text[i])) ++i;
    if (i == exponent_digits) return false;
  }
  return i > body_start && i == text.size();
}

void TVArr::SetValue(const TVVariant& key, const TVVariant& value) {
  const std::string k = key.ToText();
  values_.DeleteName(k);
  std::string storage;
  values_.Add(k, value.TextView(storage));
}

std::string TVArr::GetValue(const TVVariant& key) const {
  std::string storage;
  const std::optional<std::string_view> found = values_.ValueOfName(key.TextView(storage));
  return found ? std::string(*found) : std::string();
}

void TVArr::AttachChild(const TVVariant& key, std::unique_ptr<TVArr> child) {
  const std::string k = key.ToText();
  child_keys_.Add(k, "1");
  const int position = AppendChild(key, std::move(child));
  // Needs a child that is not null. AppendChild alone sets neither this name nor the marker that
  // GetChild asks for.
  children_[static_cast<std::size_t>(position)]->name_ = k;
}

int TVArr::AppendChild(const TVVariant& key, std::unique_ptr<TVArr> child) {
  const int position = static_cast<int>(children_.size());
  children_.push_back(std::move(child));
  values_.Add(key.ToText(), std::to_string(position));
  return position;
}

TVArr* TVArr::GetChild(const TVVariant& key) const {
  std::string k = key.ToText();
  if (IsNumber(k)) {
    const std::optional<long long> position = WholeNumber(k);
    if (!position) throw EIndexError(k);
    if (*position < 0 || *position >= values_.Count()) throw EIndexError(*position);
    k = std::string(values_.NameAt(static_cast<int>(*position)));
    if (k.empty()) return nullptr;
  }
  const int marker = child_keys_.IndexOfName(k);
  if (marker < 0 || child_keys_.ValueAt(marker).empty()) return nullptr;
  const std::optional<std::string_view> line = values_.ValueOfName(k);
  if (!line) return nullptr;
  const std::string position(*line);
  // A plain value set later under a child's key can hold any number; only a position that is a
  // child yields one.
  if (position.empty() || !IsNumber(position)) return nullptr;
  const std::optional<long long> child = WholeNumber(position);
  if (!child || *child < 0 || *child >= static_cast<long long>(children_.size())) return nullptr;
  return children_[static_cast<std::size_t>(*child)].get();
}
