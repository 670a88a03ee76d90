// The one place where catalog and stream bytes become text on the screen.
#pragma once

#include <QString>
#include <string>

// Valid UTF-8 is shown as it is; any other bytes are read as Windows-1252, so that a title sent in
// the old single-byte code page shows its accents instead of replacement marks.
QString DisplayText(const std::string& bytes);
