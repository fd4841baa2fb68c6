// Bitmap decoding for surfaces: Qt's BMP reader, behind a check of the
// header against the file's length, because Qt accepts a file cut short and
// invents the missing rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

namespace platform {

// Decodes a BMP image held in memory into out. Returns false (out untouched)
// for anything that is not a complete, readable bitmap.
bool decodeBmp(const std::uint8_t* data, std::size_t size, Surface& out);

}  // namespace platform
