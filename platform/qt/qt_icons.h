// Pictures for the toolkit: a Surface as an image, and the picture buttons'
// glyphs as icons that stay sharp at every screen scale.
#pragma once

#include <QIcon>
#include <QImage>

#include "platform/surface.h"

namespace platform::qt {

// Surface pixels (0x00RRGGBB) as an opaque RGB32 image. Throws
// std::bad_alloc when there is no memory for it.
QImage toQImage(const Surface& picture);

// A button's glyph as its icon, the transparent colour see-through.
QIcon glyphIcon(const QImage& glyph, Pixel transparent);

}  // namespace platform::qt
