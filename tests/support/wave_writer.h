// Wave files put together field by field, for test sounds with known
// samples, written without the game's decoder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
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
inline void putTag(std::vector<std::uint8_t>& v, const char* tag)
{
    for (int i = 0; i < 4; ++i)  // byte by byte: GCC 12 misreads a range insert at -O2
        v.push_back(std::uint8_t(tag[i]));
}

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

// The fields of a fmt chunk, for a wave file of any encoding.
struct WaveFormat {
    WaveFormat(unsigned tag, int channels, int rate, unsigned blockAlign, unsigned bits,
               std::vector<std::uint8_t> extension = {}, bool rifx = false)
        : tag(tag), channels(channels), rate(rate), blockAlign(blockAlign), bits(bits), extension(std::move(extension)),
          rifx(rifx)
    { }

    unsigned tag;  // 1 PCM, 2 MS ADPCM, 3 float, 6 A-law, 7 µ-law, 0x11 IMA ADPCM, 0xfffe extensible
    int channels;
    int rate;
    unsigned blockAlign;
    unsigned bits;
    // cbSize and what follows it, as it is; none: a 16-byte fmt chunk.
    std::vector<std::uint8_t> extension;
    bool rifx;  // big-endian headers: "RIFX" in place of "RIFF"
};

// cbSize and the rest of a WAVE_FORMAT_EXTENSIBLE fmt chunk whose samples
// are of format tag `subtag`.
inline std::vector<std::uint8_t> extensibleTail(unsigned subtag, unsigned validBits, std::uint32_t channelMask)
{
    std::vector<std::uint8_t> v;
    put16(v, 22);
    put16(v, validBits);
    put32(v, channelMask);
    put32(v, subtag);
    for (std::uint8_t b : {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71})
        v.push_back(b);
    return v;
}

// A wave file of that format whose data chunk holds `data` as it is.
inline std::vector<std::uint8_t> encodedWaveFile(const WaveFormat& f, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> v;
    auto p16 = [&](unsigned x) {
        const std::size_t at = v.size();
        put16(v, x);
        if (f.rifx)
            std::swap(v[at], v[at + 1]);
    };
    auto p32 = [&](std::uint32_t x) {
        if (f.rifx) {
            p16(x >> 16);
            p16(x & 0xffffu);
        } else {
            put32(v, x);
        }
    };
    const auto fmtSize = std::uint32_t(16 + f.extension.size());
    putTag(v, f.rifx ? "RIFX" : "RIFF");
    p32(std::uint32_t(4 + 8 + fmtSize + 8 + data.size()));
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    p32(fmtSize);
    p16(f.tag);
    p16(unsigned(f.channels));
    p32(std::uint32_t(f.rate));
    p32(std::uint32_t(f.rate) * f.blockAlign);
    p16(f.blockAlign);
    p16(f.bits);
    v.insert(v.end(), f.extension.begin(), f.extension.end());
    putTag(v, "data");
    p32(std::uint32_t(data.size()));
    v.insert(v.end(), data.begin(), data.end());
    return v;
}

}  // namespace testsupport
