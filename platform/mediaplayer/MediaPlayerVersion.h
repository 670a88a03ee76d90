// The control's versionInfo text, derived from the player library found at run time.
//
// The control can play when libmpv starts and offers the render API with the parameters the
// video surface uses (client API 1.101, mpv 0.29, or later). The text is
// "<major>.<client API major>.<client API minor>.0" where major is
//   9  the library starts and offers the render API: the control can play;
//   8  the library starts but is older than client API 1.101: it cannot play here;
//   0  no player core could be started at all.
// So libmpv 0.35 (client API 2.0) gives "9.2.0.0", and a failed start gives "0.0.0.0".
#pragma once

#include <QString>

// client_api_version is mpv_client_api_version(): the major part in the high 16 bits.
QString MediaPlayerVersionInfo(bool core_started, unsigned long client_api_version);
