/*
 * Brings the bytes to UTF-8 first, then converts by length, not terminator.
 */
#include "app/DisplayText.h"

#include "core/TVUtf8Unit.h"

QString DisplayText(std::string_view bytes) {
  const std::string text = DisplayTextUtf8(bytes);
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
