// The game mode and everything it steers: the routing of presses to the
// mini-game that owns the board, the way a mini-game's stage is entered (and
// waited on when the hammer sent the player there), the practice entries and
// the score reset.
//
// mode: 1 or 0 the hammer game; 10 + n mini-game n entered by the hammer;
// 20 + n mini-game n entered from the practice menu.
#include "app/form1.h"

namespace picotam {

using platform::biMinimize;
using platform::biSystemMenu;

namespace {

// The mini-game that owns the board in mode m, or 0 for the hammer game.
int gameOfMode(std::int32_t m)
{
    if (m >= 11 && m <= 16)
        return m - 10;
    if (m >= 21 && m <= 26)
        return m - 20;
    return 0;
}

}  // namespace

void TForm1::FormMouseDown(platform::MouseButton, int x, int y)
{
    form_.setEnabled(false);
    bool runStarted = false;
    const int n = gameOfMode(mode);
    if (n != 0 && miniGames[n].press != nullptr)
        runStarted = (this->*miniGames[n].press)(x, y);
    // A plane in flight keeps the window locked until it has landed.
    if (!runStarted)
        form_.setEnabled(true);
}

void TForm1::redrawStage(void (TForm1::*drawStage)())
{
    BitBtn1->setVisible(false);
    BitBtn2->setVisible(false);
    (this->*drawStage)();
    present();
    ptset(point);
}

void TForm1::stageEntry(int n, void (TForm1::*drawStage)())
{
    redrawStage(drawStage);
    // Entered by the hammer, the whole game is played inside this wait.
    waitWhileMode(10 + n);
    form_.setBorderIcons(biSystemMenu | biMinimize);
}

namespace {

void practice(TForm1& f, int n)
{
    f.Timer3->setEnabled(false);
    f.baroff();
    f.mode = 20 + n;
    f.BitBtn1->setVisible(false);
    f.BitBtn2->setVisible(false);
    if (f.miniGames[std::size_t(n)].stageEntry != nullptr)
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
    dat[9] = 0;
    if (mode == 1)
        ktset(0);
    point = 200;
    ptset(200);
}

}  // namespace picotam
