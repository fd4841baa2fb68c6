// Mini-game 4, plane launch: seven planes wait on the runway; the one
// pressed flies straight up (minigames/plane_launch.h), and a result picture
// is shown above it when it reaches the top.
#include "minigames/plane_launch.h"

#include "app/form1.h"
#include "game/said.h"

#include "minigames/press_area.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

// A plane takes presses strictly inside its place on the runway.
PressArea laneArea(int k)
{
    return strictlyInside(Rect{laneLeft(k), kRunwayTop, laneLeft(k) + kLaneWidth, kRunwayBottom});
}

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
    plane = Rect{laneLeft(lane), kRunwayTop, laneLeft(lane) + kLaneWidth, kRunwayBottom};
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
    const int face = random(kPlaneFaces, DrawPlaneFace);
    ImageList1.draw(screen, plane.Left, plane.Top - kResultAbove, kResultTile + face);
    scorePrizeFace(face);
    endRound(4, kPlaneResultWait);
    present();
}

}  // namespace picotam
