// The variant value: empty, a boolean, a 32-bit signed integer or text. Containers take names and
// values in this form and store its text form.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

class TVVariant {
 public:
  TVVariant() = default;
  TVVariant(bool value) : value_(value) {}
  TVVariant(std::int32_t value) : value_(value) {}
  TVVariant(const char* text) : value_(std::string(text)) {}
  TVVariant(std::string text) : value_(std::move(text)) {}
  TVVariant(std::string_view text) : value_(std::string(text)) {}

  bool IsEmpty() const { return std::holds_alternative<std::monostate>(value_); }
  // Text unchanged, an integer as its decimal digits (with "-" when negative), a boolean as
  // "True" or "False", empty as the empty text.
  std::string ToText() const;
  // The same text as a view without a copy: of the held text itself, or of storage, which then
  // receives the conversion. The view lives as long as both the variant and storage.
  std::string_view TextView(std::string& storage) const;

  friend bool operator==(const TVVariant&, const TVVariant&) = default;

 private:
  std::variant<std::monostate, bool, std::int32_t, std::string> value_;
};
