// The game mode and everything it steers: the routing of presses to the
// mini-game that owns the board, the way a mini-game's stage is entered (and
// waited on when the hammer sent the player there), the end of a round, the
// practice entries and the score reset. The modes are in game/modes.h.
#include "app/form1.h"
#include "platform/platform.h"

namespace picotam {

using platform::biMinimize;
using platform::biSystemMenu;

void TForm1::FormMouseDown(platform::MouseButton, int x, int y)
{
    setEnabled(false);
    bool runStarted = false;
    if (const int n = gameOfMode(mode); n != 0)
        runStarted = (this->*miniGames[std::size_t(n)].press)(x, y);
    // A plane in flight keeps the window locked until it has landed.
    if (!runStarted)
        setEnabled(true);
}

void TForm1::redrawStage(void (TForm1::*drawStage)())
{
    BitBtn1->setVisible(false);
    BitBtn2->setVisible(false);
    tellStage();
    (this->*drawStage)();
    present();
    ptset(point);
    speak();
}

void TForm1::stageEntry(int n, void (TForm1::*drawStage)())
{
    redrawStage(drawStage);
    // Entered by the hammer, the whole game is played inside this wait.
    waitWhileMode(hammerMode(n));
    form_.setBorderIcons(biSystemMenu | biMinimize);
}

void TForm1::endRound(int n, std::int32_t wait)
{
    ptset(point);
    delay(wait);
    setEnabled(true);
    if (mode == hammerMode(n))
        mode = kHammerGame;
    else
        (this->*miniGames[std::size_t(n)].stageEntry)();
}

namespace {

void practice(TForm1& f, int n)
{
    f.Timer3->setEnabled(false);
    f.baroff();
    f.mode = practiceMode(n);
    f.BitBtn1->setVisible(false);
    f.BitBtn2->setVisible(false);
    (f.*f.miniGames[std::size_t(n)].stageEntry)();
}

}  // namespace

void TForm1::N2Click() { practice(*this, 1); }
void TForm1::N3Click() { practice(*this, 2); }
void TForm1::N4Click() { practice(*this, 3); }
void TForm1::N5Click() { practice(*this, 4); }
void TForm1::N6Click() { practice(*this, 5); }
void TForm1::N7Click() { practice(*this, 6); }

void TForm1::N20Click()
{
    // The reset is said even where nothing changes.
    saidHits_ = INT64_MIN;
    saidScore_ = INT64_MIN;
    dat[kDatHits] = 0;
    if (mode == kHammerGame)
        ktset(0);
    point = kStartScore;
    ptset(kStartScore);
    speak();
}

}  // namespace picotam
