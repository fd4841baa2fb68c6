#include "assetgen/bmp_io.h"

#include <QFile>

#include <cstdint>
#include <vector>

namespace assetgen {
namespace {

void put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
std::uint32_t get16(const QByteArray& d, int at)
{
    return std::uint8_t(d[at]) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8);
}
std::uint32_t get32(const QByteArray& d, int at) { return get16(d, at) | (get16(d, at + 2) << 16); }

}  // namespace

bool writeBmp24(const QImage& src, const QString& path)
{
    const QImage img = src.convertToFormat(QImage::Format_RGB32);
    const int w = img.width();
    const int h = img.height();
    const int stride = (w * 3 + 3) & ~3;
    const std::uint32_t pixelBytes = std::uint32_t(stride) * std::uint32_t(h);
    std::vector<std::uint8_t> out;
    out.reserve(54 + pixelBytes);
    // BITMAPFILEHEADER
    out.push_back('B');
    out.push_back('M');
    put32(out, 54 + pixelBytes);
    put32(out, 0);
    put32(out, 54);
    // BITMAPINFOHEADER
    put32(out, 40);
    put32(out, std::uint32_t(w));
    put32(out, std::uint32_t(h));  // positive: bottom-up
    put16(out, 1);
    put16(out, 24);
    put32(out, 0);  // BI_RGB
    put32(out, pixelBytes);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, 0);
    put32(out, 0);
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            out.push_back(std::uint8_t(qBlue(row[x])));
            out.push_back(std::uint8_t(qGreen(row[x])));
            out.push_back(std::uint8_t(qRed(row[x])));
        }
        for (int pad = w * 3; pad < stride; ++pad)
            out.push_back(0);
    }
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 n = f.write(reinterpret_cast<const char*>(out.data()), qint64(out.size()));
    return n == qint64(out.size());
}

QImage readBmp24(const QString& path, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = "cannot open";
        return {};
    }
    const QByteArray d = f.readAll();
    if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
        *why = "not a bitmap";
        return {};
    }
    const int offset = int(get32(d, 10));
    const int w = int(get32(d, 18));
    const int rawH = int(get32(d, 22));
    const int bits = int(get16(d, 28));
    const int compression = int(get32(d, 30));
    if (get32(d, 14) != 40 || bits != 24 || compression != 0 || w <= 0 || rawH == 0) {
        *why = QString("not a plain 24-bit bitmap (bits %1, compression %2)").arg(bits).arg(compression);
        return {};
    }
    const bool bottomUp = rawH > 0;
    const int h = bottomUp ? rawH : -rawH;
    const int stride = (w * 3 + 3) & ~3;
    if (qint64(offset) + qint64(stride) * h > d.size()) {
        *why = "pixel data cut short";
        return {};
    }
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        const int fileRow = bottomUp ? h - 1 - y : y;
        const auto* p = reinterpret_cast<const std::uint8_t*>(d.constData()) + offset + fileRow * stride;
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            row[x] = qRgb(p[3 * x + 2], p[3 * x + 1], p[3 * x]);
    }
    return img;
}

}  // namespace assetgen
