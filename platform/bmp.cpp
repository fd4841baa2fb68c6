#include "platform/bmp.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "platform/file.h"
#include "platform/platform.h"

namespace platform {

namespace {

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }

constexpr std::size_t kFileHeader = 14;
constexpr std::size_t kCoreHeader = 12;  // OS/2 1.x: 16-bit sides, 3-byte palette entries

// Windows 3 to 5 headers (40, 52, 56, 108, 124) and the long OS/2 2 header.
bool knownInfoSize(std::uint32_t n) { return n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124; }

enum Compression : std::uint32_t { kPlain = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3, kAlphaBitFields = 6 };

// One colour of a 16- or 32-bit pixel: a run of set bits, scaled to 0..255.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t top = 0;  // the channel's largest value: mask >> shift

    // Takes a mask that is not empty and whose bits are contiguous.
    bool set(std::uint32_t m)
    {
        if (m == 0)
            return false;
        shift = unsigned(std::countr_zero(m));
        top = m >> shift;
        mask = m;
        return (top & (top + 1)) == 0;
    }
    unsigned of(std::uint32_t pixel) const
    {
        const std::uint64_t v = (pixel & mask) >> shift;
        return top == 255 ? unsigned(v) : unsigned((v * 255 + top / 2) / top);
    }
};

// The header fields that decide whether a bitmap can be read safely, and
// how to read it.
struct Header {
    std::uint64_t offBits = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down rows
    std::uint32_t bits = 0;
    std::uint32_t compression = kPlain;
    std::uint32_t sizeImage = 0;
    std::uint64_t paletteAt = 0;       // first palette entry
    std::uint64_t paletteEntries = 0;  // entries that are really in the file
    std::uint32_t entrySize = 4;       // bytes a palette entry
    Channel red, green, blue;          // 16 and 32 bits

    std::int64_t rows() const { return height < 0 ? -height : height; }
    // Bytes a stored row takes: padded to a multiple of four.
    std::uint64_t stride() const { return ((std::uint64_t(width) * bits + 31) / 32) * 4; }
    // The stored row that holds row y of the picture, top row first.
    std::int64_t storedRow(std::int64_t y) const { return height < 0 ? y : rows() - 1 - y; }
};

// Index x of a row of 1-, 2-, 4- or 8-bit indices, leftmost pixel in the
// high bits of a byte.
unsigned indexAt(const std::uint8_t* row, std::int64_t x, unsigned bits)
{
    const std::uint64_t bit = std::uint64_t(x) * bits;
    const unsigned shift = 8 - bits - unsigned(bit % 8);
    return (row[bit / 8] >> shift) & ((1u << bits) - 1);
}

// Checks the pixel indices of a palette picture against its palette.
bool indicesFit(const std::uint8_t* data, const Header& h)
{
    for (std::int64_t y = 0; y < h.rows(); ++y) {
        const std::uint8_t* row = data + h.offBits + std::uint64_t(y) * h.stride();
        for (std::int64_t x = 0; x < h.width; ++x)
            if (indexAt(row, x, h.bits) >= h.paletteEntries)
                return false;
    }
    return true;
}

// Walks a run-length stream: every run and every move must stay inside the
// picture, and every index inside the palette. put(x, y, index) receives
// each pixel the stream sets, y counted from the bottom row as stored.
// Pixels the stream never sets (jumped over by a move, or left when the
// stream ends early) are the caller's: the decoder gives them index 0, so
// such a picture comes out the same every time.
template <typename Put> bool walkRuns(const std::uint8_t* data, std::size_t size, const Header& h, Put put)
{
    const bool four = h.compression == kRle4;
    const std::uint8_t* p = data + h.offBits;
    const std::uint8_t* const end = data + h.offBits + std::min<std::uint64_t>(h.sizeImage, size - h.offBits);
    std::int64_t x = 0, y = 0;
    auto indexFits = [&](unsigned v) {
        return four ? (v >> 4) < h.paletteEntries && (v & 15u) < h.paletteEntries : v < h.paletteEntries;
    };
    auto nibble = [](unsigned byte, std::int64_t i) { return i % 2 == 0 ? byte >> 4 : byte & 15u; };
    while (end - p >= 2) {
        const unsigned count = p[0], value = p[1];
        p += 2;
        if (count > 0) {  // a run of one value (two alternating nibbles)
            if (y >= h.height || x + count > h.width)
                return false;
            if (!indexFits(four && count == 1 ? value & 0xf0u : value))
                return false;
            for (unsigned i = 0; i < count; ++i)
                put(x + i, y, four ? nibble(value, i) : value);
            x += count;
        } else if (value == 0) {  // end of line
            x = 0;
            ++y;
        } else if (value == 1) {  // end of bitmap
            return true;
        } else if (value == 2) {  // move right and down
            if (end - p < 2)
                return true;
            x += p[0];
            y += p[1];
            p += 2;
            if (x > h.width || y > h.height || (y == h.height && x > 0))
                return false;
        } else {  // literal pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1) / 2 : value;
            if (y >= h.height || x + value > h.width || std::size_t(end - p) < bytes)
                return false;
            for (std::size_t i = 0; i < bytes; ++i) {
                const bool lastHalf = four && (value % 2 == 1) && i + 1 == bytes;
                if (!indexFits(lastHalf ? p[i] & 0xf0u : p[i]))
                    return false;
            }
            for (unsigned i = 0; i < value; ++i)
                put(x + i, y, four ? nibble(p[i / 2], i) : p[i]);
            x += value;
            p += std::min<std::ptrdiff_t>(std::ptrdiff_t(bytes + bytes % 2), end - p);
        }
    }
    return true;
}

// The colour masks of a bit-field picture: in the file after a 40-byte
// header (three, or four with alpha), inside every later Windows header.
// Each colour must have bits, contiguous ones, inside the pixel and apart
// from the other colours; the alpha mask is not used.
bool readMasks(const std::uint8_t* data, std::size_t size, Header& h)
{
    constexpr std::uint64_t kMasksAt = kFileHeader + 40;
    if (kMasksAt + 12 > size)
        return false;
    const std::uint32_t r = le32(data + kMasksAt), g = le32(data + kMasksAt + 4), b = le32(data + kMasksAt + 8);
    const std::uint32_t pixel = h.bits == 32 ? 0xffffffffu : (1u << h.bits) - 1;
    if (((r | g | b) & ~pixel) != 0 || (r & g) != 0 || (r & b) != 0 || (g & b) != 0)
        return false;
    return h.red.set(r) && h.green.set(g) && h.blue.set(b);
}

// True when the header describes a picture within the game's limits whose
// every pixel is in the file and means something. Nothing is allocated
// here: the claim is checked before anything is made of it.
bool readable(const std::uint8_t* data, std::size_t size, Header& h)
{
    if (size < kFileHeader + 4 || data[0] != 'B' || data[1] != 'M')
        return false;
    h.offBits = le32(data + 10);
    h.infoSize = le32(data + kFileHeader);
    if (le32(data + 2) > size)  // the file claims more bytes than it has
        return false;
    const std::uint8_t* info = data + kFileHeader;
    std::uint32_t planes = 0, paletteUsed = 0;
    if (h.infoSize == kCoreHeader && size >= kFileHeader + kCoreHeader) {
        h.width = le16(info + 4);
        h.height = le16(info + 6);
        planes = le16(info + 8);
        h.bits = le16(info + 10);
        h.entrySize = 3;
    } else if (knownInfoSize(h.infoSize) && size >= kFileHeader + h.infoSize) {
        h.width = std::int32_t(le32(info + 4));
        h.height = std::int32_t(le32(info + 8));
        planes = le16(info + 12);
        h.bits = le16(info + 14);
        h.compression = le32(info + 16);
        h.sizeImage = le32(info + 20);
        // The density (24, 28) is left alone: it does not change a pixel.
        paletteUsed = le32(info + 32);
    } else {
        return false;
    }
    const std::int64_t rows = h.rows();
    if (planes != 1 || h.width <= 0 || rows == 0 || h.width > kMaxPictureSide || rows > kMaxPictureSide ||
        h.width * rows > kMaxPicturePixels)
        return false;
    if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
        return false;

    std::uint64_t headers = kFileHeader + h.infoSize;
    switch (h.compression) {
    case kPlain:
        if (h.bits == 16) {
            h.red.set(0x7c00u);
            h.green.set(0x03e0u);
            h.blue.set(0x001fu);
        } else if (h.bits == 32) {
            h.red.set(0xff0000u);
            h.green.set(0x00ff00u);
            h.blue.set(0x0000ffu);
        }
        break;
    case kRle8:
    case kRle4:
        if (h.height < 0 || h.bits != (h.compression == kRle8 ? 8u : 4u))
            return false;
        if (h.sizeImage == 0)
            return false;
        break;
    case kBitFields:
    case kAlphaBitFields:
        // Under the OS/2 2 header, compression 3 is Huffman coding and 4
        // run-length 24-bit: neither is read.
        if ((h.bits != 16 && h.bits != 32) || h.infoSize == 64 || !readMasks(data, size, h))
            return false;
        if (h.infoSize == 40)
            headers += h.compression == kBitFields ? 12 : 16;
        break;
    default: return false;
    }
    // The pixels follow the headers and the palette, inside the file.
    if (h.offBits < headers || h.offBits > size)
        return false;
    h.paletteAt = headers;

    if (h.bits <= 8) {
        const std::uint64_t full = std::uint64_t(1) << h.bits;
        const std::uint64_t wanted = paletteUsed == 0 ? full : paletteUsed;
        if (wanted > full && wanted > 256)
            return false;
        const std::uint64_t room = (h.offBits - h.paletteAt) / h.entrySize;
        h.paletteEntries = std::min({wanted, full, room});
        if (h.paletteEntries == 0)
            return false;
    }

    if (h.compression == kRle8 || h.compression == kRle4) {
        if (h.sizeImage > size - h.offBits)
            return false;
        return walkRuns(data, size, h, [](std::int64_t, std::int64_t, unsigned) {});
    }
    if (h.stride() * std::uint64_t(rows) > size - h.offBits)
        return false;
    if (h.sizeImage != 0 && h.sizeImage > size - h.offBits)
        return false;
    return h.bits > 8 || indicesFit(data, h);
}

// The surface a decoded picture goes into. One that already has the
// picture's size (the game sizes its surfaces before loading them) is
// written in place: fresh memory costs a page fault every 4 KB, which was
// most of start-up.
Surface& sized(Surface& out, const Header& h)
{
    if (out.width() != h.width || out.height() != h.rows())
        out = Surface(int(h.width), int(h.rows()));
    return out;
}

// The palette as pixels; entries past the palette are never used (the
// indices were checked).
std::array<Pixel, 256> paletteOf(const std::uint8_t* data, const Header& h)
{
    std::array<Pixel, 256> colours{};
    for (std::uint64_t i = 0; i < h.paletteEntries && i < colours.size(); ++i) {
        const std::uint8_t* entry = data + h.paletteAt + i * h.entrySize;
        colours[i] = rgb(entry[2], entry[1], entry[0]);
    }
    return colours;
}

// Only for a header that readable() passed: every row is in the file and
// every index in the palette, so nothing can fail half-way.
void decodeRows(const std::uint8_t* data, const Header& h, Surface& out)
{
    const std::int64_t width = h.width;
    const std::array<Pixel, 256> palette = h.bits <= 8 ? paletteOf(data, h) : std::array<Pixel, 256>{};
    Surface& s = sized(out, h);
    for (std::int64_t y = 0; y < h.rows(); ++y) {
        const std::uint8_t* from = data + h.offBits + std::uint64_t(h.storedRow(y)) * h.stride();
        Pixel* to = s.row(int(y));
        switch (h.bits) {
        case 24:  // every picture of the game
            for (std::int64_t x = 0; x < width; ++x, from += 3)
                to[x] = rgb(from[2], from[1], from[0]);
            break;
        case 16:
            for (std::int64_t x = 0; x < width; ++x, from += 2) {
                const std::uint32_t v = le16(from);
                to[x] = rgb(h.red.of(v), h.green.of(v), h.blue.of(v));
            }
            break;
        case 32:
            for (std::int64_t x = 0; x < width; ++x, from += 4) {
                const std::uint32_t v = le32(from);
                to[x] = rgb(h.red.of(v), h.green.of(v), h.blue.of(v));
            }
            break;
        default:
            for (std::int64_t x = 0; x < width; ++x)
                to[x] = palette[indexAt(from, x, h.bits)];
        }
    }
}

// Only for a header that readable() passed, which walked the whole stream.
void decodeRuns(const std::uint8_t* data, std::size_t size, const Header& h, Surface& out)
{
    const std::array<Pixel, 256> palette = paletteOf(data, h);
    Surface& s = sized(out, h);
    std::fill(s.pixels().begin(), s.pixels().end(), palette[0]);
    const std::int64_t bottom = h.rows() - 1;  // run-length rows are stored bottom-up
    walkRuns(data, size, h,
             [&](std::int64_t x, std::int64_t y, unsigned index) { s.row(int(bottom - y))[x] = palette[index]; });
}

}  // namespace

Decoded decodeBitmap(const std::uint8_t* data, std::size_t size, Surface& out)
{
    Header h;
    if (data == nullptr || !readable(data, size, h))
        return Decoded::Unreadable;
    try {
        if (h.compression == kRle8 || h.compression == kRle4)
            decodeRuns(data, size, h, out);
        else
            decodeRows(data, h, out);
    } catch (const std::bad_alloc&) {  // no memory for the surface: out is as it was
        return Decoded::NoMemory;
    }
    return Decoded::Ok;
}

bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out)
{
    return decodeBitmap(data, size, out) == Decoded::Ok;
}

}  // namespace platform
