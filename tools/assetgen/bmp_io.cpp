/*
 * Turns an image into the bytes of an uncompressed bitmap and back, each way with the whole file
 * held in one memory buffer. Writing lays down headers, palette and pixel rows in that order and
 * opens the file only once the buffer is complete, so a refused picture leaves an existing file
 * alone. Reading checks the header fields, then the palette, then the length of the pixel data
 * before it decodes a row. Both directions share the byte-order helpers and the row length
 * calculation, and a failure is reported through why, which must not be null.
 */
#include "assetgen/bmp_io.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace assetgen {
namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
// Low half first, so the bytes come out little-endian on every host: 54 gives 36 00 00 00 in hex.
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// The casts keep bytes of 0x80 and up from turning negative where char is signed. Nothing checks
// the range here: at + 1 must lie inside d.
std::uint32_t get16(const QByteArray& d, qsizetype at)
{
    return std::uint8_t(d[at]) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8);
}
std::uint32_t get32(const QByteArray& d, qsizetype at) { return get16(d, at) | (get16(d, at + 2) << 16); }

// Bytes in a row, rounded up to a multiple of four: 5 pixels at 4 bits are 20 bits, (20 + 31) / 32
// = 1, so 4 bytes.
int strideOf(int width, int bits) { return (width * bits + 31) / 32 * 4; }

}  // namespace

bool writeBmp(const QImage& src, const QString& path, int bits, QString* why)
{
    if (bits != 24 && bits != 8 && bits != 4) {
        *why = QString("%1-bit bitmaps are not written").arg(bits);
        return false;
    }
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    // The palette: each colour where it first appears, top row first.
    std::vector<QRgb> palette;
    if (bits < 24) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Alpha is forced to opaque here and in the row loop below, so that both compare
                // colours the same way.
                const QRgb c = img.pixel(x, y) | 0xff000000u;
                if (std::find(palette.begin(), palette.end(), c) == palette.end())
                    palette.push_back(c);
            }
        if (palette.size() > (std::size_t(1) << bits)) {
            *why = QString("%1 colours, more than a %2-bit palette holds").arg(palette.size()).arg(bits);
            return false;
        }
    }
    const int stride = strideOf(w, bits);
    const std::uint32_t pixelBytes = std::uint32_t(stride) * std::uint32_t(h);
    // The two headers take 14 + 40 bytes and each palette entry 4: 16 colours put the pixels at
    // 118, a 24-bit picture at 54.
    const std::uint32_t offset = 54 + 4 * std::uint32_t(palette.size());
    std::vector<std::uint8_t> out;
    out.reserve(offset + pixelBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, offset + pixelBytes);
    put32(out, 0);
    put32(out, offset);
    // BITMAPINFOHEADER
    put32(out, 40);
    put32(out, std::uint32_t(w));
    put32(out, std::uint32_t(h));  // positive: bottom-up
    put16(out, 1);
    put16(out, std::uint32_t(bits));
    put32(out, 0);  // BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, std::uint32_t(palette.size()));
    put32(out, 0);
    for (QRgb c : palette) {
        out.push_back(std::uint8_t(qBlue(c)));
        out.push_back(std::uint8_t(qGreen(c)));
        out.push_back(std::uint8_t(qRed(c)));
        out.push_back(0);
    }
    for (int y = h - 1; y >= 0; --y) {
        const std::size_t rowStart = out.size();
        // The zeros serve as the row's padding and as the blank bytes that 4-bit pixels are OR-ed
        // into.
        out.resize(rowStart + std::size_t(stride), 0);
        std::uint8_t* row = out.data() + rowStart;
        for (int x = 0; x < w; ++x) {
            const QRgb c = img.pixel(x, y) | 0xff000000u;
            if (bits == 24) {
                row[3 * x] = std::uint8_t(qBlue(c));
                row[3 * x + 1] = std::uint8_t(qGreen(c));
                row[3 * x + 2] = std::uint8_t(qRed(c));
                continue;
            }
            // The search cannot miss, as the palette was gathered from these same pixels. At 4
            // bits the left pixel takes the high half: indexes 3 and 10 make 0x3A.
            const auto index = std::uint8_t(std::find(palette.begin(), palette.end(), c) - palette.begin());
            if (bits == 8)
                row[x] = index;
            else
                row[x / 2] |= std::uint8_t(x % 2 == 0 ? index << 4 : index);
        }
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *why = "cannot write";
        return false;
    }
    const qint64 n = f.write(reinterpret_cast<const char*>(out.data()), qint64(out.size()));
    if (n != qint64(out.size())) {
        *why = "cannot write";
        return false;
    }
    return true;
}

QImage readBmp(const QString& path, QString* why, int* bitsOut)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = "cannot open";
        return {};
    }
    const QByteArray d = f.readAll();
    // 54 bytes cover both headers, which keeps the fixed positions read below inside d.
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        *why = "not a bitmap";
        return {};
    }
    const qsizetype offset = get32(d, 10);
    const int w = int(get32(d, 18));
    const int rawH = int(get32(d, 22));
    const int bits = int(get16(d, 28));
    const int compression = int(get32(d, 30));
    // The header size must be 40 because the palette is looked for at byte 54. A negative height
    // is allowed and means the top row comes first.
    if (get32(d, 14) != 40 || (bits != 24 && bits != 8 && bits != 4) || compression != 0 || w <= 0 || rawH == 0) {
        *why = QString("not a plain 24-, 8- or 4-bit bitmap (bits %1, compression %2)").arg(bits).arg(compression);
        return {};
    }
    std::vector<QRgb> palette;
    if (bits < 24) {
        const std::uint32_t used = get32(d, 46);
        // A count of 0 stands for the full palette, 16 or 256 colours.
        const std::uint32_t colours = used == 0 ? 1u << bits : used;
        if (colours > (1u << bits) || 54 + 4 * qsizetype(colours) > offset) {
            *why = QString("a palette of %1 colours does not fit").arg(colours);
            return {};
        }
        for (std::uint32_t i = 0; i < colours; ++i) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(d.constData()) + 54 + 4 * i;
            palette.push_back(qRgb(p[2], p[1], p[0]));
        }
    }
    const bool bottomUp = rawH > 0;
    const int h = bottomUp ? rawH : -rawH;
    const int stride = strideOf(w, bits);
    // Multiplied in 64 bits, since stride times height can exceed an int.
    if (offset + qint64(stride) * h > d.size()) {
        *why = "pixel data cut short";
        return {};
    }
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const int fileRow = bottomUp ? h - 1 - y : y;
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.constData()) + offset + qsizetype(fileRow) * stride;
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            if (bits == 24) {
                row[x] = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
                continue;
            }
            const std::size_t index = bits == 8 ? p[x] : (x % 2 == 0 ? p[x / 2] >> 4 : p[x / 2] & 15);
            // A palette may be shorter than the depth allows: with 5 colours at 4 bits, a pixel
            // can still say 9.
            if (index >= palette.size()) {
                *why = QString("pixel (%1, %2) names colour %3 of a palette of %4")
                           .arg(x)
                           .arg(y)
                           .arg(index)
                           .arg(palette.size());
                return {};
            }
            row[x] = palette[index];
        }
    }
    if (bitsOut != nullptr)
        *bitsOut = bits;
    return img;
}

}  // namespace assetgen
