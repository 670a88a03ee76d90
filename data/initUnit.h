// The program-wide settings map, filled from build settings when the program is loaded. It sits
// below the windows so that the main window, its service check and the feedback window all read it.
#pragma once

#include "core/TVArrUnit.h"

// The settings: "ver", "isserver" and "scriptPath" (the service's base address, ending in "/").
// Built before main runs and never changed by the program; it is mutable only so that tests can
// point "scriptPath" at a server of their own.
TVArr& Settings();
