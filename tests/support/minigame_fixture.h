// A started game for the tests of one minigame: enters it by the hammer (a
// scripted deal and a full-power strike) or by its practice menu item, and
// checks the way back to the hammer board.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "tests/support/game_fixture.h"
#include "tests/support/minigame_places.h"

namespace testsupport {

// True when a and b agree on the whole board but the places in skip.
bool sameBut(const platform::Surface& a, const platform::Surface& b, std::initializer_list<platform::Rect> skip);

class MinigameTest : public GameTest {
protected:
    // A minigame entered by the hammer stands by now (puck 250 ms, pause 1 s).
    static constexpr platform::Millis kStageUp = 3000;
    static constexpr platform::Rect kScorePlace{119, 11, 201, 31};
    static constexpr platform::Rect kHitPlace{269, 61, 295, 81};

    void SetUp() override { start(); }

    // Enters minigame n (1..6) from its practice menu item.
    void enterPractice(int n);
    // The stage of minigame n as it waits for its first press (high-low:
    // with first card `card` drawn).
    platform::Surface stageOf(int n, int card = 0) const;

    // Deals face into slot 1 and strikes at once: the puck flies at full power.
    void strikeInto(int face);
    // Runs until the strike handler has finished the turn.
    void runToEndOfTurn();
    // The hammer board again, its next spin running and the hit button hidden.
    void expectBackAtHammer();

    // The sound the voice plays now, or null.
    const std::uint8_t* lastSound();
    std::size_t requestCount();
    // Times of the requests from index from on that started sound s, or with
    // stops, that stopped it.
    std::vector<platform::Millis> requestTimes(picotam::Sound s, std::size_t from, bool stops = false);
    // Times the timer has fired.
    static int ticks(platform::Timer* timer);
    // A press 10 ms from now, handled from the main loop; returns its time.
    platform::Millis pressNow(int x, int y);
    // The board-sized part of picture from (left, 0) on.
    static platform::Surface boardFrom(const platform::Surface& picture, int left = 0);
};

}  // namespace testsupport
