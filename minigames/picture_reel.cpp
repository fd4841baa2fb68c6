// Mini-game 3, picture reel: a press sets the reel flickering through nine
// pictures for three seconds; it stops on a picture drawn afresh, which pays
// by the table below.
#include "app/form1.h"
#include "game/said.h"

#include "minigames/picture_reel.h"
#include "minigames/press_area.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr Rect kReelWindow{19, 65, 299, 145};
constexpr PressArea kStartArea = inclusiveArea(123, 165, 190, 192);

Rect reelPicture(int a) { return Rect{0, 80 * a, 280, 80 * a + 80}; }

}  // namespace

std::vector<PressArea> TForm1::s3controls() { return {kStartArea}; }

void TForm1::sp3() { stageEntry(3, &TForm1::s3stage); }

void TForm1::s3stage() { platform::blit(screen, kStage, borg3, kStage); }

bool TForm1::s3press(int x, int y)
{
    if (kStartArea.contains(x, y))
        s3kaiten();
    return false;
}

void TForm1::s3kaiten()
{
    Timer5->setEnabled(true);
    Timer6->setEnabled(true);
    son1();
}

void TForm1::Timer5Timer()
{
    setEnabled(false);
    const int a = random(kReelPictures, DrawReelFlicker);
    platform::blit(screen, kReelWindow, borg33, reelPicture(a));
    present();
}

void TForm1::Timer6Timer()
{
    Timer5->setEnabled(false);
    Timer6->setEnabled(false);
    soff1();
    s3hantei();
}

void TForm1::s3hantei()
{
    const int a = random(kReelPictures, DrawReelStop);
    platform::blit(screen, kReelWindow, borg33, reelPicture(a));
    present();
    say(said::reel(a));
    oto(kReelPayouts[std::size_t(a)].win ? 1 : 0);
    point += kReelPayouts[std::size_t(a)].change;
    endRound(3, kReelResultWait);
}

}  // namespace picotam
