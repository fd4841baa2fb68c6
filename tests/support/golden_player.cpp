/*
 * Plays the game by comparing the drawn screen with the game's pictures and scheduling input on
 * the headless application. The constructor hooks look() to run after the application's events,
 * and play() adds a regular glance so that an idle game is looked at too. look() passes control to
 * onStage() during a mini game and to onHammerBoard() otherwise; these choose a move, schedule it
 * and call busy() with its time. Moves and delays draw on one seeded generator, so the order of
 * the draws is part of a recording.
 */
#include "tests/support/golden_player.h"

#include <algorithm>

#include "media/board.h"
#include "tests/support/game_fixture.h"

namespace testsupport {

using platform::Key;
using platform::Millis;

// The hook holds this, so the player must stay alive until play() has removed it.
Player::Player(platform::headless::HeadlessApplication& app, picotam::TForm1& form, Hands hands, unsigned seed)
    : app_(app), form_(form), hands_(hands), rng_(seed)
{
    app_.afterEach = [this] { look(); };
}

// Serves for one game: the hook is set only in the constructor and is gone when this returns.
bool Player::play(Millis limit)
{
    // A glance now and then: a game that waits for the player dispatches
    // nothing else the player could look after.
    glance_ = [this] {
        // The glance does nothing but schedule the next one; its being dispatched is what brings
        // look() about.
        if (!app_.terminated())
            app_.at(now() + kGlance, glance_);
    };
    app_.at(now(), glance_);
    app_.runUntil(limit);
    const bool ended = app_.terminated();
    app_.afterEach = nullptr;
    return ended;
}

int Player::meterShown() const
{
    for (int k = 1; k <= picotam::kSlots; ++k)
        if (holds(form_.screen, picotam::kMeter, form_.borg00, picotam::meterFrame(k)))
            return k;
    return 0;
}

int Player::faceIn(int slot) const
{
    for (int f = 0; f <= picotam::kMiniGames; ++f)
        if (holds(form_.screen, picotam::slotRect(slot), form_.borg00, picotam::plainFace(f)))
            return f;
    return -1;
}

// A button placed at or below the board's lower edge is out of reach even if it is visible and
// enabled.
bool Player::inView(const platform::Button& button) const
{
    return button.visible() && button.enabled() && button.top() < picotam::kBoardHeight;
}

// Like the other moves, this only schedules the input and returns its time, which the caller hands
// to busy() to hold back further moves.
Millis Player::key(Key k, Millis after)
{
    app_.keyAt(now() + after, k);
    return now() + after;
}

Millis Player::press(int x, int y, Millis after, platform::MouseButton button)
{
    app_.pressAt(now() + after, x, y, button);
    return now() + after;
}

Millis Player::click(platform::Button& button, Millis after)
{
    app_.clickAt(now() + after, button);
    return now() + after;
}

Millis Player::pressOn(const platform::Button& button, Millis after)
{
    const auto& b = static_cast<const platform::headless::HeadlessButton&>(button);
    return press(b.left() + b.width() / 2, b.top() + b.height() / 2, after);
}

Millis Player::command(platform::MenuItem& item, Millis after)
{
    app_.menuAt(now() + after, item);
    return now() + after;
}

Millis Player::close(Millis after)
{
    app_.closeAt(now() + after);
    return now() + after;
}

void Player::look()
{
    if (app_.terminated() || closing_)
        return;
    // The tick count is stored before the returns below. A meter step seen while the player is
    // busy is thus used up and not taken for a fresh one later.
    const int ticks = static_cast<const platform::QueuedTimer*>(form_.Timer3)->ticks();
    const bool meterMoved = ticks != meterTicks_;
    meterTicks_ = ticks;
    // Asked even while the player is busy or before notBefore, so a test's own moves are not held
    // back by either.
    if (extra && extra())
        return;
    if (now() < busyUntil_ || now() < notBefore || !app_.form().enabled())
        return;
    // With the hit button in view, the board matters only just after a meter step, when nearly the
    // whole step is left to strike in. Without it, any look may find the other button.
    if (const int game = picotam::gameOfMode(form_.mode); game != 0)
        onStage(game);
    else if (meterMoved || !inView(*form_.BitBtn2))
        onHammerBoard();
}

int Player::slotOf(int face) const
{
    for (int slot = 1; slot <= picotam::kSlots; ++slot)
        if (faceIn(slot) == face)
            return slot;
    return 0;
}

// Order decides: the first entry of aims that the column shows wins, and otherwise is searched
// only when none of them is shown.
int Player::aim() const
{
    for (const int face : aims)
        if (slotOf(face) != 0)
            return face;
    for (const int face : otherwise)
        if (slotOf(face) != 0)
            return face;
    return -1;
}

void Player::onHammerBoard()
{
    if (inView(*form_.BitBtn1)) {
        const Millis after = react(300, 800);
        busy(hands_ == Hands::Keys ? key(pick(2) == 0 ? Key::Space : Key::Enter, after)
                                   : pressOn(*form_.BitBtn1, after));
        return;
    }
    if (!inView(*form_.BitBtn2))
        return;
    if (aims.empty()) {
        // Set at once, so that look() makes no further move while the close is still on its way.
        closing_ = true;
        close(react(300, 900));
        return;
    }
    // The meter has just moved: the puck goes to the slot facing its frame
    // (full power, frame 6, reaches slot 1), if the hit comes before the
    // meter moves on.
    const int frame = meterShown();
    const int face = aim();
    // Frames and slots run in opposite directions: with six slots, frame 2 reaches slot 5. If the
    // face is elsewhere, the player waits for a later meter step.
    if (frame == 0 || face < 0 || slotOf(face) != picotam::kSlots + 1 - frame)
        return;
    // The upper bound puts the hit at least 15 ms before a full meter step has passed.
    const Millis after = react(5, picotam::kMeterStep - 15);
    Millis at = 0;
    if (hands_ == Hands::Keys)
        at = key(pick(2) == 0 ? Key::Space : Key::Enter, after);
    else
        at = strikes_ % 2 == 0 ? pressOn(*form_.BitBtn2, after) : click(*form_.BitBtn2, after);
    ++strikes_;
    // A face taken from otherwise is not in aims, so nothing is erased and the wanted faces are
    // still to come.
    if (const auto it = std::find(aims.begin(), aims.end(), face); it != aims.end())
        aims.erase(it);
    busy(at);
    if (onStrike)
        onStrike(face, at);
}

void Player::onStage(int game)
{
    // Which of the stage's controls: a hand, a plane, higher or lower; the
    // other stages have one.
    int control = 0;
    // control counts from 0, both as an index into the stage's controls and as an offset from
    // Digit1, so 2 means the key Digit3.
    if (game == 2)
        control = pick(3);
    else if (game == 4)
        control = pick(7);
    else if (game == 5)
        control = form_.card1 < 3 ? 0 : 2;  // a low first card: higher; a high one: lower
    const Millis after = react(250, 700);
    if (hands_ == Hands::Keys) {
        const bool digits = game == 2 || game == 4 || game == 5;
        // The choice between Space and Enter is drawn only on stages without digit keys; an extra
        // draw would shift all later choices.
        busy(key(digits ? Key(int(Key::Digit1) + control) : pick(2) == 0 ? Key::Space : Key::Enter, after));
        return;
    }
    const picotam::PressArea area = form_.miniGames[std::size_t(game)].controls()[std::size_t(control)];
    // Strict bounds leave out the edges themselves. For left 10 and right 20, x is one of 11 to 19
    // when strict and one of 10 to 20 otherwise.
    const int inset = area.bounds == picotam::PressArea::Strict ? 1 : 0;
    const int x = area.left + inset + pick(area.right - area.left + 1 - 2 * inset);
    const int y = area.top + inset + pick(area.bottom - area.top + 1 - 2 * inset);
    // The die now and then with the other button: a press is a press.
    const auto button = game == 6 && pick(3) == 0 ? platform::MouseButton::Right : platform::MouseButton::Left;
    busy(press(x, y, after, button));
}

}  // namespace testsupport
