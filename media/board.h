// Places on the hammer board and the pictures of borg00 that fill them.
#pragma once

#include "platform/surface.h"

namespace picotam {

// Slot i = 1..6, slot 1 at the top.
inline platform::Rect slotRect(int i) { return {27, 40 * i + 14, 187, 40 * i + 54}; }
// Face f = 0..6 (0 a miss, 1..6 the mini-games), plain and lit.
inline platform::Rect plainFace(int f) { return {0, 40 * f + 40, 160, 40 * f + 80}; }
inline platform::Rect litFace(int f) { return {160, 40 * f + 40, 320, 40 * f + 80}; }
// Meter frame k = 1..6 and where the meter shows it.
inline platform::Rect meterFrame(int k) { return {40 * k - 40, 0, 40 * k, 40}; }
inline constexpr platform::Rect kMeter{260, 237, 300, 277};
// The puck, the patch of column behind it, and the puck cell with top y.
inline constexpr platform::Rect kPuckBackground{240, 0, 280, 40};
inline constexpr platform::Rect kPuck{280, 0, 320, 40};
inline platform::Rect puckCell(int y) { return {193, y, 233, y + 40}; }
inline constexpr int kPuckStartTop = 294;

}  // namespace picotam
