// What the decoder suites share: fixtures and tones made by ffmpeg, FFmpeg's module to compare
// with, and measures of how close two decodings are.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/Decoder.h"
#include "platform/audio/DecoderModule.h"

std::string ReadAudioFixture(const std::string& name);
const audio::DecoderModule& Ffmpeg();

// Bytes of a tone (440 Hz left, 660 Hz right) of seconds that ffmpeg encodes with the options given.
std::string EncodedTone(const std::string& name, const std::string& options, double seconds = 1);

// All the samples that decoder gives.
std::vector<std::int16_t> DecodeAll(audio::Decoder& decoder);

// How far the left channel of the middle half of pcm is from the sine of hz that fits it best,
// as a signal to noise ratio in dB: a crude resampler's images and a lost frame both show.
double ToneSnrDb(const std::vector<std::int16_t>& pcm, int rate, double hz = 440);

// The signal to noise ratio in dB of ours against reference, interleaved stereo, after shifting
// ours by the whole frames (within max_shift) that line the two up best: decoders differ in the
// delay they give at the start.
double AlignedSnrDb(const std::vector<std::int16_t>& ours, const std::vector<std::int16_t>& reference,
                    int max_shift = 4096);
