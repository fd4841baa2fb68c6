// Uncompressed Windows bitmaps, stored bottom-up, as the game reads them:
// 24-bit, or 8- and 4-bit with a palette of the picture's own colours.
#pragma once

#include <QImage>
#include <QString>

namespace assetgen {

// Writes img (any format; alpha is dropped) as a BI_RGB bitmap of `bits`
// bits a pixel: 24, or 8 or 4 with a palette of exactly the colours the
// picture has, in the order they first appear. Returns false, and sets
// *why, when the picture has more colours than the palette holds or the file
// cannot be written.
bool writeBmp(const QImage& img, const QString& path, int bits, QString* why);

// Reads a bitmap as writeBmp writes them (either row order), and its bits a
// pixel into *bits when given. Returns a null image, and sets *why, for
// anything else.
QImage readBmp(const QString& path, QString* why, int* bits = nullptr);

}  // namespace assetgen
