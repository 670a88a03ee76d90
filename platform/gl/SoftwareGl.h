// Whether this machine's OpenGL is drawn by the CPU (Mesa's llvmpipe, softpipe, swrast), where
// OpenGL composition of widgets costs far more than plain drawing.
#pragma once

namespace platform {

// Probes a throwaway context once per process; a QGuiApplication must exist. True also when no
// context can be made.
bool UsesSoftwareGl();

}  // namespace platform
