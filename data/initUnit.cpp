#include "data/initUnit.h"

#include "awc_build_config.h"

namespace {

void FillSettings(TVArr& settings) {
  settings.SetValue("ver", "1.102");
  settings.SetValue("isserver", true);
  // The address follows the flag as stored, so that the map never holds a mismatched pair.
  const bool is_server = settings.GetValue("isserver") == TVVariant(true).ToText();
  settings.SetValue("scriptPath", is_server ? awc::build::kServiceUrl : awc::build::kDevServiceUrl);
}

// Builds the map while the program loads, before main and before any window exists.
const bool kSettingsBuilt = (Settings(), true);

}  // namespace

TVArr& Settings() {
  static TVArr settings;
  static const bool filled = (FillSettings(settings), true);
  (void)filled;
  return settings;
}
