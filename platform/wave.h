// Wave images held in memory: the RIFF wave decoder and the formats of
// samples (platform/voice.h plays them).
//
// Plain C++: no toolkit, no audio device.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform::wave {

// How samples lie in a buffer: interleaved frames of `channels` samples each,
// `rate` frames a second. Unsigned samples are silent at half their range
// (0x80, 0x8000); signed ones at 0; floats run from -1 to 1 at full scale.
struct Format {
    enum class Sample : std::uint8_t { U8, S8, U16, S16, S32, F32 };

    Sample sample = Sample::S16;
    bool bigEndian = false;  // byte order of samples wider than a byte
    int channels = 0;
    int rate = 0;

    std::size_t sampleBytes() const;
    // Bytes of a frame; 0 without channels.
    std::size_t frameBytes() const;
    bool isSigned() const { return sample != Sample::U8 && sample != Sample::U16; }
    bool operator==(const Format&) const = default;
};

// Rates outside these play as silence: a rate of a few hertz would stretch
// a region of a few kilobytes into a gigabyte of output. Nor does a wave (or
// the voice's output) of more channels play.
inline constexpr int kMinRate = 4000;
inline constexpr int kMaxRate = 384000;
inline constexpr int kMaxChannels = 8;

// The byte order of this machine, for formats of native samples.
inline constexpr bool kNativeBigEndian = std::endian::native == std::endian::big;

// Decoded frames of a wave image: in the image's own format where the voice
// can mix it as it stands (8-bit unsigned, 16- and 32-bit integers, 32-bit
// floats), otherwise in the nearest such format.
struct Pcm {
    Format format;
    std::vector<std::uint8_t> bytes;  // whole frames only

    std::size_t frameSize() const { return format.frameBytes(); }
    std::size_t frames() const { return frameSize() == 0 ? 0 : bytes.size() / frameSize(); }
};

// Reads the RIFF wave image in image[0, size) (or RIFX, its big-endian
// sibling, or a wave that starts at "WAVE" without the RIFF header). Nothing
// at or past image + size is read, and a chunk that claims more than the
// image holds is cut to what is there, so nothing decoded outgrows a few
// times the image. An image whose data chunk is cut short yields the whole
// frames that are there (for ADPCM: the whole blocks, and of the last one
// what it holds). Bytes that are no playable wave (all zero above all), an
// encoding of no kind below, more than 8 channels, or a rate outside 4 to
// 384 kHz give nothing, without any message.
//
// Encodings: integer PCM of 1 to 32 bits (8 bits and below unsigned; 24-bit
// samples also in 4-byte containers), IEEE floats of 32 and 64 bits, A-law,
// µ-law, IMA ADPCM and Microsoft ADPCM (4 bits), each also inside
// WAVE_FORMAT_EXTENSIBLE. A-law, µ-law and ADPCM decode to 16 bits, 24-bit
// PCM to 32, 64-bit floats to 32.
std::optional<Pcm> parse(const std::uint8_t* image, std::size_t size);

}  // namespace platform::wave
