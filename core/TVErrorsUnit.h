// Errors of the lower layers. They propagate to the caller; nothing below the windows catches them.
#pragma once

#include <stdexcept>
#include <string>

// A position outside a list ("List index out of bounds (5)").
class EIndexError : public std::out_of_range {
 public:
  explicit EIndexError(long long index);
  // A position given as text that names no line (a number with a fraction, for one).
  explicit EIndexError(const std::string& index_text);
};

// A text that cannot be converted ("'2147483648' is not a valid integer value").
class EConvertError : public std::runtime_error {
 public:
  explicit EConvertError(const std::string& text);
};
