// Mini-game 4, plane launch: seven planes wait on the runway; the one
// pressed flies straight up, kClimb pixels every kFlightStep ms (Timer4,
// app/form1.h), and a result picture is shown above it when it reaches the
// top. A flight is (kRunwayTop - kLastTopBelow) / kClimb + 1 = 73 ticks:
// 1.46 s at 20 ms a tick.
#include "app/form1.h"
#include "game/said.h"

#include "minigames/press_area.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr int kLanes = 7;
constexpr int kRunwayTop = 304;
constexpr int kRunwayBottom = 344;
constexpr int kClimb = 3;  // pixels per tick
// The game's rule for the landing: the tick that takes the plane's top above
// y 87 lands it. At 85 it then stands just under the result row, whose
// picture is drawn kResultAbove pixels higher, in the band under the score.
constexpr int kLastTopBelow = 87;
constexpr int kResultAbove = 39;
constexpr int kResultWait = 2000;
constexpr int kPlaneTile = 72;
constexpr int kPlaneTile2 = 73;  // second flight frame, on even tops
constexpr int kEmptyPadTile = 78;
constexpr int kResultTile = 80;  // + face

int laneLeft(int k) { return 20 + 40 * k; }
// A plane takes presses strictly inside its place on the runway.
PressArea laneArea(int k) { return strictlyInside(Rect{laneLeft(k), kRunwayTop, laneLeft(k) + 40, kRunwayBottom}); }

}  // namespace

std::vector<PressArea> TForm1::s4controls()
{
    std::vector<PressArea> lanes;
    lanes.reserve(kLanes);
    for (int k = 0; k < kLanes; ++k)
        lanes.push_back(laneArea(k));
    return lanes;
}

void TForm1::sp4() { stageEntry(4, &TForm1::s4stage); }

void TForm1::s4stage()
{
    platform::blit(screen, kStage, borg4, kStage);
    for (int k = 0; k < kLanes; ++k)
        ImageList1.draw(screen, laneLeft(k), kRunwayTop, kPlaneTile);
}

bool TForm1::s4press(int x, int y)
{
    for (int k = 0; k < kLanes; ++k) {
        if (laneArea(k).contains(x, y)) {
            tobu(k);
            return true;
        }
    }
    return false;
}

void TForm1::tobu(std::int32_t lane)
{
    for (int j = 0; j < kLanes; ++j)
        ImageList1.draw(screen, laneLeft(j), kRunwayTop, kEmptyPadTile);
    wkrect = Rect{0, 0, 40, 40};
    plane = Rect{laneLeft(lane), kRunwayTop, laneLeft(lane) + 40, kRunwayBottom};
    say(said::plane(lane));
    Timer4->setEnabled(true);
    hikoon();
}

void TForm1::Timer4Timer()
{
    plane.Top -= kClimb;
    if (plane.Top < kLastTopBelow) {
        hikooff();
        Timer4->setEnabled(false);
        ImageList1.draw(screen, plane.Left, plane.Top, kPlaneTile);
        s4hantei();
        // The landing tick ends here: in practice mode the fresh stage shows
        // alone, with no plane left over it.
        return;
    }
    plane.Bottom = plane.Top + 40;
    // Only the window ever shows the flying plane: what lies under it is
    // saved before the frame is drawn and put back after the present.
    platform::blit(wk, wkrect, screen, plane);
    ImageList1.draw(screen, plane.Left, plane.Top, plane.Top % 2 == 0 ? kPlaneTile2 : kPlaneTile);
    present();
    platform::blit(screen, plane, wk, wkrect);
}

void TForm1::s4hantei()
{
    const int face = random(5, DrawPlaneFace);  // faces 0..4: no -90 here
    ImageList1.draw(screen, plane.Left, plane.Top - kResultAbove, kResultTile + face);
    scorePrizeFace(face);
    endRound(4, kResultWait);
    present();
}

}  // namespace picotam
