// Pictures shared by the mini-games: the stage place and the small tiles of
// borg1 that the ring roulette and the dice track both use.
#pragma once

#include "platform/surface.h"

namespace picotam {

// Every stage covers the whole board.
inline constexpr platform::Rect kStage{0, 0, 320, 360};
inline constexpr platform::Rect kMarkerTile{0, 360, 40, 400};
inline constexpr platform::Rect kPlainTile{40, 360, 80, 400};
// Prize face f = 0..5: +10, +50, +90, -10, -50, -90.
inline platform::Rect prizeFacePicture(int f) { return {80 + 40 * f, 360, 120 + 40 * f, 400}; }

platform::Rect ringField(int p);

}  // namespace picotam
