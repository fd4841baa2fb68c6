// Bitmap decoding for surfaces, behind a check of the header against the
// file's length, because Qt accepts a file cut short and invents the missing
// rows. Plain 24-bit pictures (all of the game's own) and run-length ones are
// read directly; every other kind goes through Qt's BMP reader.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

namespace platform {

// Decodes a BMP image held in memory into out. Returns false (out untouched)
// for anything that is not a complete, readable bitmap.
bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out);

// The same, always through Qt's reader: the reference the direct path is
// checked against.
bool decodeBmpWithQt(const std::uint8_t* data, std::size_t size, Surface& out);

}  // namespace platform
