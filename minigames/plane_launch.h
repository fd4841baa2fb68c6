// The plane launch's runway, climb and tiles. A plane climbs kClimb pixels
// every kFlightStep ms (Timer4, app/form1.h) from the runway until the tick
// that takes its top above kLastTopBelow lands it: kFlightTicks ticks, 1.46 s
// at 20 ms a tick.
#pragma once

#include <cstdint>

namespace picotam {

inline constexpr int kLanes = 7;
inline constexpr int kLaneWidth = 40;
inline constexpr int kRunwayTop = 304;
inline constexpr int kRunwayBottom = 344;
inline constexpr int kClimb = 3;  // pixels per tick
// The game's rule for the landing: the tick that takes the plane's top above
// y 87 lands it. At 85 it then stands just under the result row, whose
// picture is drawn kResultAbove pixels higher, in the band under the score.
inline constexpr int kLastTopBelow = 87;
inline constexpr int kFlightTicks = (kRunwayTop - kLastTopBelow) / kClimb + 1;
inline constexpr int kLandingTop = kRunwayTop - kFlightTicks * kClimb;
inline constexpr int kResultAbove = 39;
inline constexpr int kPlaneResultWait = 2000;  // ms the result stays before the round ends
// Faces 0..4 of the shared prize faces (minigames/prize.h): no -90 here.
inline constexpr int kPlaneFaces = 5;

// Tiles of ImageList1.
inline constexpr int kPlaneTile = 72;
inline constexpr int kPlaneTile2 = 73;  // second flight frame, on even tops
inline constexpr int kEmptyPadTile = 78;
inline constexpr int kResultTile = 80;  // + face

constexpr int laneLeft(int k) { return 20 + kLaneWidth * k; }

}  // namespace picotam
