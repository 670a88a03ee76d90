/*
 * Gives the held value as text, either as a copy or as a view that spares copying when it is text
 * already.
 */
#include "core/TVVariantUnit.h"

#include <type_traits>

std::string TVVariant::ToText() const {
  return std::visit(
      [](const auto& value) -> std::string {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, std::monostate>) {
          return {};
        } else if constexpr (std::is_same_v<T, bool>) {
          return value ? "True" : "False";
        } else if constexpr (std::is_same_v<T, std::int32_t>) {
          return std::to_string(value);
        } else {
          return value;
        }
      },
      value_);
}

std::string_view TVVariant::TextView(std::string& storage) const {
  // The view points into this variant for text and into storage otherwise, so neither may change
  // or end while it is in use.
  if (const auto* text = std::get_if<std::string>(&value_)) return *text;
  storage = ToText();
  return storage;
}
