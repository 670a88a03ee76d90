// Where catalog and stream bytes become text on the screen.
#pragma once

#include <QString>
#include <string_view>

// The bytes as the screen shows them, by the one rule of DisplayTextUtf8 (core/TVUtf8Unit.h):
// valid UTF-8 as it is, any other bytes as Windows-1252.
QString DisplayText(std::string_view bytes);
