// What the headless window shows, as a picture: the board, and over it every
// picture button that is visible and stands on it, drawn as a plain raised
// face with its glyph. One picture pixel for each board pixel.
#pragma once

#include <QImage>

#include "platform/headless/headless.h"
#include "platform/surface.h"

namespace tools {

QImage windowPicture(const platform::Surface& board, const platform::headless::HeadlessForm& window);

}  // namespace tools
