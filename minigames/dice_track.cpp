// Mini-game 6, dice track: each roll moves the piece one to six fields from
// the start round eleven fields to the goal; a roll that ends short of the
// goal draws a prize face on the piece's field.
#include "minigames/dice_track.h"

#include "app/form1.h"
#include "game/said.h"

#include "minigames/press_area.h"
#include "minigames/prize.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr Rect kTrackStage{320, 0, 640, 360};
constexpr Rect kDie{140, 100, 180, 140};
constexpr Rect kStartPlace{220, 41, 300, 81};
constexpr Rect kGoalPlace{20, 41, 100, 81};
constexpr Rect kGoalPicture{320, 360, 400, 400};
constexpr Rect kStartPicture{400, 360, 480, 400};
constexpr int kRollWait = 10;
constexpr int kStepWait = 600;
constexpr PressArea kDieArea = strictlyInside(kDie);

Rect diePicture(int v) { return Rect{40 * v, 360, 40 * v + 40, 400}; }

// The place of position p: 0 the start, 1..11 the fields, 12 the goal.
Rect trackPlace(int p)
{
    if (p <= 0)
        return kStartPlace;
    if (p >= kGoal)
        return kGoalPlace;
    int left = 0;
    int top = 0;
    if (p <= 3) {
        left = 260;
        top = 81 + 40 * (p - 1);
    } else if (p <= 9) {
        left = 260 - 40 * (p - 3);
        top = 161;
    } else {
        left = 20;
        top = 161 - 40 * (p - 9);
    }
    return Rect{left, top, left + 40, top + 40};
}

}  // namespace

std::vector<PressArea> TForm1::s6controls() { return {kDieArea}; }

void TForm1::sp6()
{
    koma = 0;
    stageEntry(6, &TForm1::s6stage);
}

void TForm1::s6stage()
{
    platform::blit(screen, kStage, borg1, kTrackStage);
    platform::blit(screen, kDie, borg3, diePicture(0));
}

bool TForm1::s6press(int x, int y)
{
    if (kDieArea.contains(x, y))
        s6kaiten();
    return false;
}

void TForm1::s6kaiten()
{
    sai();
    int v = 0;
    for (int i = 0; i < kRollPictures; ++i) {
        v = random(kDieFaces, DrawDie);
        platform::blit(screen, kDie, borg3, diePicture(v));
        present();
        delay(kRollWait);
    }
    say(said::die(v));
    s6idou(v);
}

void TForm1::s6idou(std::int32_t v)
{
    for (int step = 0; step <= v; ++step) {
        const int p = koma;
        if (p >= kGoal) {
            mode = kHammerGame;  // steps left over at the goal do nothing
            continue;
        }
        pin();
        if (p == 0) {
            platform::blit(screen, kStartPlace, borg1, kStartPicture);
            platform::blit(screen, trackPlace(1), borg1, kMarkerTile);
        } else if (p < kLastField) {
            platform::blit(screen, trackPlace(p), borg1, kPlainTile);
            platform::blit(screen, trackPlace(p + 1), borg1, kMarkerTile);
        } else {
            platform::blit(screen, kGoalPlace, borg1, kGoalPicture);
            platform::blit(screen, trackPlace(kLastField), borg1, kPlainTile);
        }
        present();
        delay(kStepWait);
        koma = p + 1;
        if (koma == kGoal)
            mode = kHammerGame;
    }
    say(said::field(koma, koma >= kGoal));
    if (koma >= kGoal)
        return;
    const int f = random(kPrizeFaces, DrawDiceFace);
    platform::blit(screen, trackPlace(koma), borg1, prizeFacePicture(f));
    present();
    scorePrizeFace(f);
    ptset(point);
    setEnabled(true);
    speak();  // the next roll
}

}  // namespace picotam
