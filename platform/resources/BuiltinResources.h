// Registers the resources embedded into the binary at build time (see cmake/AwcResources.cmake).
#pragma once

namespace platform {
void RegisterBuiltinResources();
}
