// 24-bit uncompressed Windows bitmaps, stored bottom-up, as the game reads them.
#pragma once

#include <QImage>
#include <QString>

namespace assetgen {

// Writes img (any format; alpha is dropped) as a 24-bit BI_RGB bitmap.
// Returns false when the file cannot be written.
bool writeBmp24(const QImage& img, const QString& path);

// Reads a bitmap written by writeBmp24 (24-bit, BI_RGB, either row order).
// Returns a null image, and sets *why, for anything else.
QImage readBmp24(const QString& path, QString* why);

}  // namespace assetgen
