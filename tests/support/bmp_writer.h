// BMP files put together field by field, for test pictures with known
// pixels: every header version, palette, bit-field masks and odd fields a
// test wants, written without the game's decoder.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct BmpFile {
    std::uint32_t infoSize = 40;  // 12: the OS/2 core header
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down rows
    std::uint16_t bits = 24;
    std::uint32_t compression = 0;
    std::int32_t densityX = 2835;  // pixels a metre
    std::int32_t densityY = 2835;
    // Bit-field masks (red, green, blue and maybe alpha): after a 40-byte
    // header, inside a longer one.
    std::vector<std::uint32_t> masks;
    std::vector<std::uint32_t> palette;  // 0x00RRGGBB
    std::vector<std::uint8_t> pixels;    // as stored (see storeRows), or a run-length stream

    std::string bytes() const
    {
        const std::size_t entry = infoSize == 12 ? 3 : 4;
        const std::size_t masksAfter = infoSize == 40 ? masks.size() * 4 : 0;
        const std::size_t offBits = 14 + infoSize + masksAfter + palette.size() * entry;
        std::string b(offBits, '\0');
        auto put = [&b](std::size_t at, std::uint32_t v, int n) {
            for (int i = 0; i < n; ++i)
                b[at + std::size_t(i)] = char((v >> (8 * i)) & 0xffu);
        };
        b[0] = 'B';
        b[1] = 'M';
        put(2, std::uint32_t(offBits + pixels.size()), 4);
        put(10, std::uint32_t(offBits), 4);
        put(14, infoSize, 4);
        if (infoSize == 12) {
            put(18, std::uint32_t(width), 2);
            put(20, std::uint32_t(height), 2);
            put(22, 1, 2);
            put(24, bits, 2);
        } else {
            put(18, std::uint32_t(width), 4);
            put(22, std::uint32_t(height), 4);
            put(26, 1, 2);
            put(28, bits, 2);
            put(30, compression, 4);
            put(34, std::uint32_t(pixels.size()), 4);
            put(38, std::uint32_t(densityX), 4);
            put(42, std::uint32_t(densityY), 4);
            put(46, std::uint32_t(palette.size()), 4);
            for (std::size_t i = 0; i < masks.size(); ++i)
                put(54 + 4 * i, masks[i], 4);  // inside a long header, or just after a 40-byte one
        }
        for (std::size_t i = 0; i < palette.size(); ++i)
            put(14 + infoSize + masksAfter + entry * i, palette[i], int(entry));
        b.append(pixels.begin(), pixels.end());
        return b;
    }
};

// The rows of a width x height picture as a BMP file holds them: bottom row
// first (top row first for top-down), each row padded to four bytes. value
// gives the index or pixel word at (x, y), y counted from the top; indices
// of 1, 2 and 4 bits are packed leftmost pixel first into the high bits.
inline std::vector<std::uint8_t> storeRows(int width, int height, bool topDown, unsigned bits,
                                           const std::function<std::uint32_t(int x, int y)>& value)
{
    const std::size_t stride = (std::size_t(width) * bits + 31) / 32 * 4;
    std::vector<std::uint8_t> out(stride * std::size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = out.data() + stride * std::size_t(topDown ? y : height - 1 - y);
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = value(x, y);
            if (bits < 8) {
                const std::size_t bit = std::size_t(x) * bits;
                row[bit / 8] |= std::uint8_t(v << (8 - bits - bit % 8));
            } else {
                for (unsigned i = 0; i < bits / 8; ++i)
                    row[std::size_t(x) * (bits / 8) + i] = std::uint8_t(v >> (8 * i));
            }
        }
    }
    return out;
}

}  // namespace testsupport
