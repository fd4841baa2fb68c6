// Where each minigame draws what, and the pictures it draws there: the places
// on the board and the source rectangles on its stage picture, as the tests
// of one game and the table of all six read them.
#pragma once

#include <vector>

#include "app/form1.h"
#include "minigames/dice_track.h"
#include "minigames/picture_reel.h"
#include "minigames/plane_launch.h"
#include "platform/headless/headless.h"
#include "platform/surface.h"

namespace testsupport {

// A prize face on the ring and on the dice track, and the plain field.
constexpr platform::Rect kPlain{40, 360, 80, 400};
inline platform::Rect facePicture(int f) { return {80 + 40 * f, 360, 120 + 40 * f, 400}; }

namespace janken {
inline platform::Rect playerPlace(int c)
{
    const int left[] = {21, 120, 219};
    return {left[c], 127, left[c] + 80, 207};
}
inline platform::Rect hand(int h) { return {320, 80 * h, 400, 80 * h + 80}; }
}  // namespace janken

namespace reel {
constexpr platform::Millis kSpin = picotam::kReelTurn;
constexpr platform::Millis kWholeSpin = kSpin + picotam::kReelResultWait + 1200;  // flicker, result, and some
constexpr platform::Rect kReelWindow{19, 65, 299, 145};
inline platform::Rect reelPicture(int a) { return {0, 80 * a, 280, 80 * a + 80}; }
}  // namespace reel

namespace plane {
using picotam::kFlightTicks;
using picotam::kLandingTop;
using picotam::kPlaneTile;
using picotam::kPlaneTile2;
using picotam::laneLeft;
constexpr platform::Millis kFlight = kFlightTicks * picotam::kFlightStep;             // the last tick, after the launch
constexpr platform::Millis kWholeFlight = kFlight + picotam::kPlaneResultWait + 500;  // flight, result, and some
constexpr int kRow = (picotam::kRunwayTop + picotam::kRunwayBottom) / 2;              // a Y inside the press row
// The top of the result picture, drawn above the plane that landed.
constexpr int kResultTop = kLandingTop - picotam::kResultAbove;
// s with tile drawn at (x, y).
inline platform::Surface with(const picotam::TForm1& form, platform::Surface s, int tile, int x, int y)
{
    form.ImageList1.draw(s, x, y, tile);
    return s;
}
// The stage once a plane has left: a pad over every lane.
inline platform::Surface emptied(const picotam::TForm1& form, platform::Surface s)
{
    for (int k = 0; k < picotam::kLanes; ++k)
        s = with(form, s, picotam::kEmptyPadTile, laneLeft(k), picotam::kRunwayTop);
    return s;
}
}  // namespace plane

namespace cards {
constexpr platform::Rect kFirstCard{21, 72, 101, 192};
constexpr platform::Rect kSecondCard{219, 72, 299, 192};
enum Guess { Higher, Same, Lower };
constexpr int kButtonY[] = {88, 132, 176};  // the middle of each button
inline platform::Rect card(int v)
{
    return {320 + 80 * (v % 3), 120 * (v / 3), 400 + 80 * (v % 3), 120 + 120 * (v / 3)};
}
inline platform::Rect buttonPlace(int k) { return {120, 68 + 44 * k, 200, 108 + 44 * k}; }
inline platform::Rect pressedButton(int k) { return {400, 240 + 40 * k, 480, 280 + 40 * k}; }
inline platform::Rect litButton(int k) { return {480, 240 + 40 * k, 560, 280 + 40 * k}; }
}  // namespace cards

namespace dice {
using picotam::kRollPictures;
constexpr platform::Rect kDie{140, 100, 180, 140};
inline platform::Rect diePicture(int v) { return {40 * v, 360, 40 * v + 40, 400}; }
// Scripts a roll that shows value v last, and the prize face if one is drawn.
inline void scriptRoll(platform::headless::HeadlessApplication& app, int v, int face = -1)
{
    std::vector<int> pictures(kRollPictures - 1, 5 - v);
    pictures.push_back(v);
    app.scriptRandom(picotam::DrawDie, pictures);
    if (face >= 0)
        app.scriptRandom(picotam::DrawDiceFace, {face});
}
}  // namespace dice

}  // namespace testsupport
