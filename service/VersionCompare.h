// Comparing the dotted version texts that clients report ("1.102").
#pragma once

#include <string>

namespace awc::service {

// Non-empty groups of digits separated by single dots.
bool IsDottedVersion(const std::string& text);
// Whether version is older than minimum, comparing group by group as whole numbers (a missing group
// counts as 0, so 1.2 equals 1.2.0). A version that is not dotted digits counts as older.
bool IsOlderVersion(const std::string& version, const std::string& minimum);

}  // namespace awc::service
