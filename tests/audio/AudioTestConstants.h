// The figures the engine suites share: the format of the captured output, the deadline they wait
// with, and the library's network time-out they shorten.
#pragma once

#include <cstdint>

#include "platform/audio/AudioLibrary.h"

// The capture of SDL's disk driver: signed 16-bit stereo frames at 44.1 kHz.
inline constexpr int kSampleRate = 44100;
inline constexpr std::uintmax_t kBytesPerFrame = 4;
inline constexpr std::uintmax_t kBytesPerSecond = kSampleRate * kBytesPerFrame;
inline constexpr std::uintmax_t kQuarterSecond = kBytesPerSecond / 4;
// What the device may already hold when a stream stops: two of its 1024-frame buffers.
inline constexpr std::uintmax_t kDeviceSlackBytes = 2 * 1024 * kBytesPerFrame;

// A deadline for what normally takes well under a second.
inline constexpr int kWaitMs = 15000;
// Stalls and silence end after this time-out (BASS_CONFIG_NET_TIMEOUT), shorter than the buffer;
// the library's default would make the suites slow.
inline constexpr DWORD kTestTimeoutMs = 1000;
