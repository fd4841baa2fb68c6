// Mini-game 5, high-low cards: guess whether the second card will be higher
// than the first, the same, or lower. Right wins 30, wrong loses 10.
#include "minigames/high_low.h"

#include "app/form1.h"
#include "game/said.h"

#include "minigames/press_area.h"
#include "minigames/tiles.h"

namespace picotam {

namespace {

constexpr Rect kFirstCard{21, 72, 101, 192};
constexpr Rect kSecondCard{219, 72, 299, 192};
constexpr int kChoiceWait = 1000;
constexpr int kResultWait = 2000;

// The values double as button rows from the top: Lower sits at 68 + 88 = 156.
enum Guess { Higher = 0, Same = 1, Lower = 2 };

Rect card(int v)
{
    // Three cards to a row, right of the stage picture: card 4 is at left 400, top 120.
    const int left = 320 + 80 * (v % 3);
    const int top = 120 * (v / 3);
    return Rect{left, top, left + 80, top + 120};
}
Rect buttonPlace(int k) { return Rect{120, 68 + 44 * k, 200, 108 + 44 * k}; }
Rect pressedButton(int k) { return Rect{400, 240 + 40 * k, 480, 280 + 40 * k}; }
Rect litButton(int k) { return Rect{480, 240 + 40 * k, 560, 280 + 40 * k}; }
// A button takes presses strictly inside its place.
PressArea buttonArea(int k) { return strictlyInside(buttonPlace(k)); }

}  // namespace

std::vector<PressArea> TForm1::s5controls() { return {buttonArea(Higher), buttonArea(Same), buttonArea(Lower)}; }

void TForm1::sp5() { stageEntry(5, &TForm1::s5stage); }

// The stage picture goes first, since it covers the cards and buttons of the last round. card1
// must last until s5hantei compares it; redrawStage presents and speaks afterwards.
void TForm1::s5stage()
{
    platform::blit(screen, kStage, borg5, kStage);
    card1 = random(kCardValues, DrawCard1);
    platform::blit(screen, kFirstCard, borg5, card(card1));
    say(said::firstCard(card1));
}

bool TForm1::s5press(int x, int y)
{
    for (const Guess k : {Higher, Same, Lower}) {
        if (buttonArea(k).contains(x, y)) {
            s5sen(k);
            break;
        }
    }
    // The round, waits included, has run inside s5sen by now, so FormMouseDown may unlock the
    // window.
    return false;
}

void TForm1::s5sen(std::int32_t k)
{
    platform::blit(screen, buttonPlace(k), borg5, pressedButton(k));
    present();
    pin();
    delay(kChoiceWait);
    s5hantei(k);
}

void TForm1::s5hantei(std::int32_t k)
{
    // Drawn independently of card1, so equal values can come up and Same can win.
    const int second = random(kCardValues, DrawCard2);
    platform::blit(screen, kSecondCard, borg5, card(second));
    present();
    // Just one guess is right for any pair: with 2 then 4, only Higher.
    const bool right =
        (k == Higher && second > card1) || (k == Same && second == card1) || (k == Lower && second < card1);
    say(said::secondCard(second, right));
    if (right) {
        platform::blit(screen, buttonPlace(k), borg5, litButton(k));
        point += kRightGain;
        oto(1);
    } else {
        // The score may drop below zero; ptset then shows it in red digits.
        point -= kWrongCost;
        oto(0);
    }
    ptset(point);
    delay(kResultWait);
    setEnabled(true);
    // Ends the wait in stageEntry after a hammer entry. Unlike endRound, this never reopens the
    // stage.
    mode = kHammerGame;  // in practice mode too
}

}  // namespace picotam
