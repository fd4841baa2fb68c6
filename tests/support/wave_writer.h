// PCM wave files put together field by field, for test sounds with known
// samples, written without the game's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

inline void put16(std::vector<std::uint8_t>& v, unsigned x)
{
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
inline void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    put16(v, x & 0xffffu);
    put16(v, x >> 16);
}
inline void putTag(std::vector<std::uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// Bytes before the samples of a waveFile.
constexpr std::size_t kWaveHeader = 44;

// A PCM wave file whose headers announce `frames` frames; byte i of the data
// chunk is sample(i) (by default a pattern that is no silence).
inline std::vector<std::uint8_t> waveFile(int bits, int channels, int rate, std::uint32_t frames,
                                          const std::function<std::uint8_t(std::size_t)>& sample = {})
{
    const std::uint32_t block = std::uint32_t(channels * bits / 8);
    const std::uint32_t data = frames * block;
    std::vector<std::uint8_t> v;
    putTag(v, "RIFF");
    put32(v, 36 + data);
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    put32(v, 16);
    put16(v, 1);
    put16(v, unsigned(channels));
    put32(v, std::uint32_t(rate));
    put32(v, std::uint32_t(rate) * block);
    put16(v, block);
    put16(v, unsigned(bits));
    putTag(v, "data");
    put32(v, data);
    for (std::size_t i = 0; i < data; ++i)
        v.push_back(sample ? sample(i) : std::uint8_t(i * 37 + 11));
    return v;
}

}  // namespace testsupport
