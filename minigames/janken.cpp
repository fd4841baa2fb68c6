// Mini-game 2, rock-paper-scissors: the player picks one of three hands, the
// opponent's is drawn at random. Hand 0 beats 1, 1 beats 2, 2 beats 0. The
// stake is 10, 20 or 30 by the hand chosen; a tie replays.
#include "minigames/janken.h"

#include "app/form1.h"
#include "game/said.h"

#include "minigames/press_area.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr int kHandSize = 80;
constexpr int kChoiceWait = 1000;
constexpr int kResultWait = 1200;
constexpr Rect kOpponentPlace{120, 41, 200, 121};
constexpr int kPlayerTop = 127;

Rect playerPlace(int c)
{
    constexpr int lefts[3] = {21, 120, 219};
    return Rect{lefts[c], kPlayerTop, lefts[c] + kHandSize, kPlayerTop + kHandSize};
}
// Hand h as the player shows it (and the opponent on a tie or a win of theirs).
Rect hand(int h) { return Rect{320, kHandSize * h, 400, kHandSize * h + kHandSize}; }
// Hand h as the opponent shows it when it has lost.
Rect beatenHand(int h) { return Rect{400, kHandSize * h, 480, kHandSize * h + kHandSize}; }

// The player's three hands take presses on their pictures' inner part.
constexpr PressArea kHandAreas[3] = {inclusiveArea(22, 128, 100, 206), inclusiveArea(121, 128, 199, 206),
                                     inclusiveArea(220, 128, 298, 206)};

}  // namespace

std::vector<PressArea> TForm1::s2controls() { return {kHandAreas[0], kHandAreas[1], kHandAreas[2]}; }

void TForm1::sp2() { stageEntry(2, &TForm1::s2stage); }

void TForm1::s2stage() { platform::blit(screen, kStage, borg2, kStage); }

bool TForm1::s2press(int x, int y)
{
    for (int c = 0; c < 3; ++c) {
        if (kHandAreas[c].contains(x, y)) {
            s2sen(c);
            break;
        }
    }
    return false;
}

void TForm1::s2sen(std::int32_t c)
{
    platform::blit(screen, playerPlace(c), borg2, hand(c));
    present();
    pin();
    delay(kChoiceWait);
    s2hantei(c);
}

void TForm1::s2hantei(std::int32_t c)
{
    const int b = random(kHands, DrawHand);
    say(said::opponent(b, c == b ? 0 : beats(c, b) ? 1 : -1));
    if (c == b) {
        platform::blit(screen, kOpponentPlace, borg2, hand(b));
        present();
        oto(0);
        delay(kResultWait);
        setEnabled(true);
        // Entered by the hammer, the stage wait we were called from is still
        // waiting for its mode to end: draw the fresh stage and go back to it
        // instead of waiting one level deeper, so a run of ties cannot grow
        // the stack. Practice mode enters the stage as usual.
        if (mode == hammerMode(2))
            redrawStage(&TForm1::s2stage);
        else
            sp2();
        return;
    }
    if (beats(c, b)) {
        platform::blit(screen, kOpponentPlace, borg2, beatenHand(b));
        present();
        oto(1);
        point += stake(c);
    } else {
        platform::blit(screen, kOpponentPlace, borg2, hand(b));
        present();
        oto(0);
        point -= stake(c);
    }
    endRound(2, kResultWait);
}

}  // namespace picotam
