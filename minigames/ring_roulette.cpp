// Mini-game 1, ring roulette: one press on the start area sends a marker
// 20 to 39 fields around a ring of 18; a prize face is drawn where it stops.
#include "minigames/ring_roulette.h"

#include "app/form1.h"

#include "minigames/press_area.h"
#include "minigames/prize.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr PressArea kStartArea = inclusiveArea(127, 107, 194, 134);

}  // namespace

std::vector<PressArea> TForm1::s1controls() { return {kStartArea}; }

// Ring field p, clockwise from the top-left corner of a 7 x 4 block.
Rect ringField(int p)
{
    int left = 0;
    int top = 0;
    if (p <= 6) {
        left = 20 + 40 * p;
        top = 41;
    } else if (p <= 9) {
        left = 260;
        top = 41 + 40 * (p - 6);
    } else if (p <= 15) {
        left = 260 - 40 * (p - 9);
        top = 161;
    } else {
        left = 20;
        top = 161 - 40 * (p - 15);
    }
    return Rect{left, top, left + 40, top + 40};
}

void TForm1::sp1() { stageEntry(1, &TForm1::s1stage); }

void TForm1::s1stage() { platform::blit(screen, kStage, borg1, kStage); }

bool TForm1::s1press(int x, int y)
{
    if (kStartArea.contains(x, y))
        s1kaiten();
    return false;
}

void TForm1::s1kaiten()
{
    const int n = kRingMinSteps + random(kRingExtraSteps, DrawRingSteps);
    for (int i = 1; i <= n; ++i) {
        pin();
        platform::blit(screen, ringField((i - 1) % kRingFields), borg1, kPlainTile);
        platform::blit(screen, ringField(i % kRingFields), borg1, kMarkerTile);
        present();
        delay(kRingStepWait);
    }
    const int f = random(kPrizeFaces, DrawRingFace);
    platform::blit(screen, ringField(n % kRingFields), borg1, prizeFacePicture(f));
    present();
    scorePrizeFace(f);
    ptset(point);
    delay(kRingResultWait);
    setEnabled(true);
    mode = kHammerGame;  // in practice mode too: the ring ends the practice
}

}  // namespace picotam
