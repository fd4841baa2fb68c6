/*
 * Decodes a BMP held in memory with Qt and copies the pixels row by row into a Surface.
 */
#include "tests/support/qt_bmp_reader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

namespace testsupport {

bool decodeBmpWithQt(const std::uint8_t* data, std::size_t size, platform::Surface& out)
{
    // fromRawData does not copy, so data must stay valid until the read is done.
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "bmp");
    // Keeps Qt to the named format instead of probing the bytes for another one.
    reader.setDecideFormatFromContent(false);
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return false;
    image = image.convertToFormat(QImage::Format_RGB32);
    if (image.isNull())
        return false;
    platform::Surface decoded(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        platform::Pixel* to = decoded.row(y);
        // Clears the alpha byte: 0xff102030 becomes 0x00102030.
        for (int x = 0; x < image.width(); ++x)
            to[x] = line[x] & 0x00ffffffu;
    }
    out = std::move(decoded);
    return true;
}

}  // namespace testsupport
