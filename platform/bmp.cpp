#include "platform/bmp.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/platform.h"

namespace platform {

namespace {

std::uint32_t le16(const std::uint8_t* p) { return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8; }
std::uint32_t le32(const std::uint8_t* p)
{
    return le16(p) | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

constexpr std::size_t kFileHeader = 14;
constexpr std::int64_t kMaxSide = 32768;   // far beyond any picture of the game

// True when the file is long enough for the pixel data its header promises.
bool headerFitsFile(const std::uint8_t* data, std::size_t size)
{
    if (size < kFileHeader + 12 || data[0] != 'B' || data[1] != 'M')
        return false;
    const std::uint64_t offBits = le32(data + 10);
    const std::uint32_t infoSize = le32(data + kFileHeader);
    const std::uint8_t* info = data + kFileHeader;
    std::int64_t width = 0, height = 0;
    std::uint32_t bits = 0, compression = 0, sizeImage = 0;
    if (infoSize == 12) {
        width = le16(info + 4);
        height = le16(info + 6);
        bits = le16(info + 10);
    } else if (infoSize >= 40 && size >= kFileHeader + 40) {
        width = std::int32_t(le32(info + 4));
        height = std::int32_t(le32(info + 8));
        bits = le16(info + 14);
        compression = le32(info + 16);
        sizeImage = le32(info + 20);
    } else {
        return false;
    }
    if (height < 0)
        height = -height;   // top-down rows
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide)
        return false;
    std::uint64_t needed = 0;
    switch (compression) {
    case 0:   // plain rows
    case 3:   // bit fields
    case 6: { // bit fields with alpha
        if (bits == 0 || bits > 32)
            return false;
        const std::uint64_t stride = ((std::uint64_t(width) * bits + 31) / 32) * 4;
        needed = stride * std::uint64_t(height);
        break;
    }
    case 1:   // run-length, 8 bits
    case 2:   // run-length, 4 bits
        if (sizeImage == 0)
            return false;
        needed = sizeImage;
        break;
    default:
        return false;
    }
    return offBits <= size && needed <= size - offBits;
}

}  // namespace

bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out)
{
    if (data == nullptr || !headerFitsFile(data, size))
        return false;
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

bool Surface::loadFromMemory(const std::uint8_t* data, std::size_t size)
{
    return decodeBmp(data, size, *this);
}

void Surface::loadFromFile(const std::string& name)
{
    std::error_code ec;
    if (std::filesystem::is_directory(name, ec))
        throw FileError(cannotOpenMessage(name));
    std::ifstream file(name, std::ios::binary);
    if (!file)
        throw FileError(cannotOpenMessage(name));
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    if (!decodeBmp(bytes.data(), bytes.size(), *this))
        throw FileError(invalidBitmapMessage());
}

}  // namespace platform
