// Samples from one format to another: sample kind and byte order, channels
// and rate. Used by the voice (platform/wave.h); plain C++.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/wave.h"

namespace platform::wave {

// The most bytes a converted sound may take: far more than any sound of the
// bank becomes (a few megabytes at most), far less than a header could ask.
inline constexpr std::size_t kMaxConvertedBytes = std::size_t(1) << 27;  // 128 MiB

// A sample of format at `at`, in -1..1. A float outside is clipped; one that
// is no number, or infinite, reads as silence.
double readSample(const std::uint8_t* at, const Format& format);
// Writes value, clipped to full scale, at `at` in format.
void writeSample(std::uint8_t* at, const Format& format, double value);

// The frames of pcm in format `to`; nothing when either format has no
// channels or no rate, or the result would outgrow kMaxConvertedBytes.
std::vector<std::uint8_t> convert(const Pcm& pcm, const Format& to);

// Interleaved frames of `channels` samples at rate `from`, at rate `to`:
// round(frames * to / from) frames (at least one when there was one).
// Nothing when that is more than maxFrames.
std::vector<float> resample(const std::vector<float>& in, std::size_t channels, int from, int to,
                            std::size_t maxFrames);

}  // namespace platform::wave
