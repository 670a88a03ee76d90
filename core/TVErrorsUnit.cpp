/*
 * Builds the message of each error type around the position or text that failed, so that what()
 * shows it.
 */
#include "core/TVErrorsUnit.h"

EIndexError::EIndexError(long long index)
    : std::out_of_range("List index out of bounds (" + std::to_string(index) + ")") {}

EIndexError::EIndexError(const std::string& index_text)
    : std::out_of_range("List index out of bounds (" + index_text + ")") {}

EConvertError::EConvertError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}
