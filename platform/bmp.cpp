#include "platform/bmp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p) { return le16(p) | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24; }

constexpr std::size_t kFileHeader = 14;
constexpr std::int64_t kMaxSide = 32768;        // far beyond any picture of the game
constexpr std::uint64_t kMaxDensityRatio = 64;  // pixels far from square: no picture

// Windows 3 to 5 headers and the long OS/2 2 header.
bool knownInfoSize(std::uint32_t n) { return n == 40 || n == 52 || n == 56 || n == 64 || n == 108 || n == 124; }

// The header fields that decide whether a bitmap can be read safely.
struct Header {
    std::uint64_t offBits = 0;
    std::uint32_t infoSize = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: top-down rows
    std::uint32_t bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t sizeImage = 0;
    std::uint64_t paletteAt = 0;       // first palette entry
    std::uint64_t paletteEntries = 0;  // entries that are really in the file
    std::uint32_t entrySize = 4;       // bytes a palette entry

    std::int64_t rows() const { return height < 0 ? -height : height; }
    // Bytes a stored row takes: padded to a multiple of four.
    std::uint64_t stride() const { return ((std::uint64_t(width) * bits + 31) / 32) * 4; }
};

// Checks the pixel indices of a palette picture against its palette.
bool indicesFit(const std::uint8_t* data, const Header& h)
{
    const std::uint64_t stride = h.stride();
    const std::int64_t rows = h.rows();
    const unsigned mask = (1u << h.bits) - 1;
    for (std::int64_t y = 0; y < rows; ++y) {
        const std::uint8_t* row = data + h.offBits + std::uint64_t(y) * stride;
        for (std::int64_t x = 0; x < h.width; ++x) {
            const std::uint64_t bit = std::uint64_t(x) * h.bits;
            const unsigned shift = 8 - h.bits - unsigned(bit % 8);
            if (((row[bit / 8] >> shift) & mask) >= h.paletteEntries)
                return false;
        }
    }
    return true;
}

// Walks a run-length stream: every run and every move must stay inside the
// picture, and every index inside the palette. Given indices (one byte a
// pixel, top row first, all 0 to start with), it also writes each pixel's
// index there. Pixels the stream never sets (jumped over by a move, or left
// when the stream ends early) stay at index 0: Qt's reader leaves them as
// whatever its memory held, so such a picture came out different each time.
bool walkRuns(const std::uint8_t* data, std::size_t size, const Header& h, std::vector<std::uint8_t>* indices)
{
    const bool four = h.compression == 2;
    const std::uint8_t* p = data + h.offBits;
    const std::uint8_t* const end = data + h.offBits + std::min<std::uint64_t>(h.sizeImage, size - h.offBits);
    std::int64_t x = 0, y = 0;
    auto indexFits = [&](unsigned v) {
        return four ? (v >> 4) < h.paletteEntries && (v & 15u) < h.paletteEntries : v < h.paletteEntries;
    };
    // Rows are stored bottom-up.
    auto put = [&](std::int64_t at, unsigned index) {
        if (indices != nullptr)
            (*indices)[std::size_t((h.height - 1 - y) * h.width + at)] = std::uint8_t(index);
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
                put(x + i, four ? nibble(value, i) : value);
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
                put(x + i, four ? nibble(p[i / 2], i) : p[i]);
            x += value;
            p += std::min<std::ptrdiff_t>(std::ptrdiff_t(bytes + bytes % 2), end - p);
        }
    }
    return true;
}

// True when the header describes a picture whose every pixel is in the file
// and means something: broken or absurd headers are refused here, before Qt
// (which would invent what is missing) sees them.
bool readable(const std::uint8_t* data, std::size_t size, Header& h)
{
    if (size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    h.offBits = le32(data + 10);
    h.infoSize = le32(data + kFileHeader);
    if (le32(data + 2) > size)  // the file claims more bytes than it has
        return false;
    const std::uint8_t* info = data + kFileHeader;
    std::uint32_t planes = 0, paletteUsed = 0;
    if (h.infoSize == 12) {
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
        const std::uint64_t densityX = le32(info + 24), densityY = le32(info + 28);
        if (densityX != 0 && densityY != 0 &&
            (densityX > densityY * kMaxDensityRatio || densityY > densityX * kMaxDensityRatio))
            return false;
        paletteUsed = le32(info + 32);
    } else {
        return false;
    }
    const std::int64_t rows = h.rows();
    if (planes != 1 || h.width <= 0 || rows == 0 || h.width > kMaxSide || rows > kMaxSide)
        return false;
    if (h.offBits > size)
        return false;

    // Bit-field masks follow a 40-byte header; later headers hold them.
    std::uint64_t masksAt = kFileHeader + 40;
    h.paletteAt = kFileHeader + h.infoSize;
    if (h.infoSize == 40 && (h.compression == 3 || h.compression == 6)) {
        h.paletteAt += h.compression == 3 ? 12 : 16;
    }
    if (h.compression == 3 || h.compression == 6) {
        if (h.bits != 16 && h.bits != 32)
            return false;
        if (masksAt + 12 > size)
            return false;
        for (int c = 0; c < 3; ++c) {
            if (le32(data + masksAt + 4 * std::uint64_t(c)) == 0)  // a colour with no bits
                return false;
        }
    }

    if (h.bits <= 8) {
        const std::uint64_t full = std::uint64_t(1) << h.bits;
        const std::uint64_t wanted = paletteUsed == 0 ? full : paletteUsed;
        if (wanted > full && wanted > 256)
            return false;
        const std::uint64_t room = h.offBits > h.paletteAt ? (h.offBits - h.paletteAt) / h.entrySize : 0;
        h.paletteEntries = std::min({wanted, full, room});
        if (h.paletteEntries == 0)
            return false;
    }

    switch (h.compression) {
    case 0:    // plain rows
    case 3:    // bit fields
    case 6: {  // bit fields with alpha
        if (h.bits != 1 && h.bits != 2 && h.bits != 4 && h.bits != 8 && h.bits != 16 && h.bits != 24 && h.bits != 32)
            return false;
        const std::uint64_t needed = h.stride() * std::uint64_t(rows);
        if (needed > size - h.offBits)
            return false;
        if (h.sizeImage != 0 && h.sizeImage > size - h.offBits)
            return false;
        return h.bits > 8 || indicesFit(data, h);
    }
    case 1:  // run-length, 8 bits
    case 2:  // run-length, 4 bits
        if (h.height < 0 || h.bits != (h.compression == 1 ? 8u : 4u))
            return false;
        if (h.sizeImage == 0 || h.sizeImage > size - h.offBits)
            return false;
        return walkRuns(data, size, h, nullptr);
    default: return false;
    }
}

// Uncompressed 24-bit rows after a common header, with the pixels after the
// header: every picture of the game. Read here directly; Qt's reader took
// more than a third of the start-up time for them.
bool plainRgb24(const Header& h)
{
    return h.compression == 0 && h.bits == 24 && (h.infoSize == 40 || h.infoSize == 108 || h.infoSize == 124) &&
           h.offBits >= kFileHeader + h.infoSize;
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

// Only for a header that readable() passed: every row is in the file, so
// nothing can fail half-way.
void decodeRgb24(const std::uint8_t* data, const Header& h, Surface& out)
{
    const int width = int(h.width);
    const int rows = int(h.rows());
    sized(out, h);
    for (int y = 0; y < rows; ++y) {
        const int stored = h.height < 0 ? y : rows - 1 - y;  // bottom-up unless the height is negative
        const std::uint8_t* from = data + h.offBits + std::uint64_t(stored) * h.stride();
        Pixel* to = out.row(y);
        for (int x = 0; x < width; ++x, from += 3)
            to[x] = rgb(from[2], from[1], from[0]);
    }
}

// Only for a header that readable() passed, which walked the whole stream.
void decodeRuns(const std::uint8_t* data, std::size_t size, const Header& h, Surface& out)
{
    std::vector<std::uint8_t> indices(std::size_t(h.width * h.height), 0);
    walkRuns(data, size, h, &indices);
    Pixel* to = sized(out, h).row(0);
    for (const std::uint8_t index : indices) {
        const std::uint8_t* entry = data + h.paletteAt + std::uint64_t(index) * h.entrySize;
        *to++ = rgb(entry[2], entry[1], entry[0]);
    }
}

// Every other kind, through Qt's reader, for bytes that readable() passed.
bool decodeWithQt(const std::uint8_t* data, std::size_t size, Surface& out)
{
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    Surface decoded(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        Pixel* to = decoded.row(y);
        for (int x = 0; x < image.width(); ++x)
            to[x] = line[x] & 0x00ffffffu;
    }
    out = std::move(decoded);
    return true;
}

}  // namespace

bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out)
{
    Header h;
    if (data == nullptr || !readable(data, size, h))
        return false;
    if (plainRgb24(h)) {
        decodeRgb24(data, h, out);
        return true;
    }
    if (h.compression == 1 || h.compression == 2) {
        decodeRuns(data, size, h, out);
        return true;
    }
    return decodeWithQt(data, size, out);
}

bool decodeBmpWithQt(const std::uint8_t* data, std::size_t size, Surface& out)
{
    Header h;
    return data != nullptr && readable(data, size, h) && decodeWithQt(data, size, out);
}

bool Surface::loadFromMemory(const std::uint8_t* data, std::size_t size) { return decodeBmp(data, size, *this); }

void Surface::loadFromFile(const std::string& name)
{
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec))
        throw FileError(cannotOpenMessage(name));
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw FileError(cannotOpenMessage(name));
    // One read of the whole file (byte by byte with a growing buffer made
    // start-up slow).
    std::vector<std::uint8_t> bytes;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    if (size > 0 && file) {
        bytes.resize(std::size_t(size));
        file.read(reinterpret_cast<char*>(bytes.data()), size);
        bytes.resize(std::size_t(file.gcount()));
    }
    if (!decodeBmp(bytes.data(), bytes.size(), *this))
        throw FileError(invalidBitmapMessage());
}

}  // namespace platform
