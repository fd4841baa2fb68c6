// Bitmap decoding for surfaces, in plain C++: palette pictures of 1, 2, 4
// and 8 bits (plain or run-length coded), 16-, 24- and 32-bit pictures
// (plain or with bit fields, alpha ignored: surfaces are opaque), the OS/2
// 12-byte header and top-down rows. Every header is checked against the
// file's length and against what a picture of this game may claim before
// anything is allocated: a file cut short, a palette index past the palette
// or a run past its row is refused, never filled in.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

namespace platform {

// What a picture may claim. The game's largest picture is borg1.bmp, 640 x
// 400 (768 KB), its longest side 720 (borg33.bmp). Replaced art gets a wide
// margin: sides up to 8192 (over ten times the longest side) and at most
// 16 Mi pixels (the surface then takes 64 MiB, fifty times borg1's). Beyond
// that, a small file could make the loader allocate and fill gigabytes (a
// run-length picture of a kilobyte claiming 32768 x 32768 took 5 GB).
constexpr std::int64_t kMaxPictureSide = 8192;
constexpr std::int64_t kMaxPicturePixels = std::int64_t(16) << 20;
// The largest file the loader reads: the largest picture at 32 bits a
// pixel, with a megabyte to spare for headers, palette, colour profile and
// gaps. Longer files are refused by their length before anything is read.
constexpr std::uint64_t kMaxPictureFileBytes = 4 * std::uint64_t(kMaxPicturePixels) + (std::uint64_t(1) << 20);

// What became of an image: decoded, no bitmap the game can read, or no
// memory for its surface. out is touched only when it was decoded.
enum class Decoded { Ok, Unreadable, NoMemory };
Decoded decodeBitmap(const std::uint8_t* data, std::size_t size, Surface& out);

// Decodes a BMP image held in memory into out. Returns false (out untouched)
// for anything that is not a complete, readable bitmap within the limits
// above, and when memory for it cannot be had.
bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out);

}  // namespace platform
