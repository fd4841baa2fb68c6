// A player who watches the board and answers it as a person would, for the
// golden games (tests/data/replays). The player looks at the board after
// everything the window does and at least every kGlance ms; what it sees
// decides its next move, made after a reaction time of its own. Its choices
// and reaction times come from a seeded generator, so the same player on
// the same game always makes the same recording.
#pragma once

#include <deque>
#include <functional>
#include <random>
#include <vector>

#include "app/form1.h"
#include "platform/headless/headless.h"

namespace testsupport {

class Player {
public:
    // Keys alone, or the mouse: presses on the board, and every other hit
    // a click of the picture button.
    enum class Hands { Keys, Mouse };

    static constexpr platform::Millis kGlance = 100;

    Player(platform::headless::HeadlessApplication& app, picotam::TForm1& form, Hands hands, unsigned seed);
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // The faces to land on, each once (0 the miss face); the player aims at
    // the first of them that the column shows. While the column shows none
    // of them, it strikes the first of `otherwise` that it shows.
    std::deque<int> aims;
    std::vector<int> otherwise{5, 2, 3, 4, 1, 6, 0};
    // The player makes no move of its own before this time.
    platform::Millis notBefore = 0;
    // Asked at every look before the player's own move: true when it made a
    // move of its own (the player then makes none this time).
    std::function<bool()> extra;
    // Told of every strike: the face aimed at and the time of the hit.
    std::function<void(int face, platform::Millis at)> onStrike;

    // Plays until every aim has been struck and its game played out and the
    // hit button is back, then closes the window. False if the window was
    // still open at limit.
    bool play(platform::Millis limit);

    // --- what the player sees ---------------------------------------------
    // The meter's frame now shown, 1..6 (0: none of them).
    int meterShown() const;
    // The face slot shows plain, or -1.
    int faceIn(int slot) const;
    // A button the player can reach: shown, enabled and on the board.
    bool inView(const platform::Button& button) const;

    // --- what the player does, `after` ms from now (returns the time) ------
    platform::Millis key(platform::Key key, platform::Millis after);
    platform::Millis press(int x, int y, platform::Millis after,
                           platform::MouseButton button = platform::MouseButton::Left);
    platform::Millis click(platform::Button& button, platform::Millis after);
    // A press in the middle of a button.
    platform::Millis pressOn(const platform::Button& button, platform::Millis after);
    platform::Millis command(platform::MenuItem& item, platform::Millis after);
    platform::Millis close(platform::Millis after);

    // A reaction time: from lo to hi ms.
    platform::Millis react(int lo, int hi) { return lo + int(rng_() % unsigned(hi - lo + 1)); }
    int pick(int n) { return int(rng_() % unsigned(n)); }
    platform::Millis now() const { return app_.clock(); }
    int strikes() const { return strikes_; }
    Hands hands() const { return hands_; }

private:
    void look();
    void onHammerBoard();
    void onStage(int game);
    // The face to aim at from what the column shows, or -1.
    int aim() const;
    // The slot that shows face, or 0.
    int slotOf(int face) const;
    // The player's move is on its way: no other until it has shown.
    void busy(platform::Millis at) { busyUntil_ = at + kSettle; }

    static constexpr platform::Millis kSettle = 150;

    platform::headless::HeadlessApplication& app_;
    picotam::TForm1& form_;
    Hands hands_;
    std::mt19937 rng_;
    std::function<void()> glance_;
    platform::Millis busyUntil_ = 0;
    int meterTicks_ = 0;
    int strikes_ = 0;
    int moves_ = 0;
    bool closing_ = false;
};

}  // namespace testsupport
