// Qt's BMP reader, the reference the game's own decoder (platform/bmp.cpp)
// is checked against. The game itself no longer uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/surface.h"

namespace testsupport {

// Decodes bytes through Qt's reader alone, as an opaque RGB picture. Returns
// false (out untouched) when Qt reads no image from them.
bool decodeBmpWithQt(const std::uint8_t* data, std::size_t size, platform::Surface& out);

}  // namespace testsupport
