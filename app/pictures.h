// The pictures stored in the program itself: the splash picture, the two
// button glyphs and the icon.
#pragma once

#include "platform/surface.h"

namespace pictures {

platform::Surface splash();      // 400 x 200
platform::Surface glyphStart();  // 48 x 31, background 204,204,204
platform::Surface glyphHit();    // 48 x 31, background 204,204,204
platform::Surface icon();        // 32 x 32

}  // namespace pictures
