// A long random game: a player who presses anywhere at random moments, hits
// the start and hit buttons, plays every mini-game, resets the score and now
// and then takes a practice entry. After every event the game's state is
// checked, and the score against an account kept apart from the game: from
// the draws the random source hands out and the presses the player made.
//
// The seed is printed; PICOTAM_SOAK_SEED=N plays the same game again.
// PICOTAM_SOAK_TURNS sets the number of strikes (default 3000).
#include "tests/support/game_fixture.h"

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace {

using picotam::TForm1;
using platform::Millis;

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? int(std::strtoul(v, nullptr, 10)) : fallback;
}

// The prize faces: 0..2 win 10, 50, 90; the others lose 10, 50, 90.
int prize(int f) { return f <= 2 ? 10 + 40 * f : -(10 + 40 * (f - 3)); }
constexpr std::array<int, 9> kReelPayout{0, 30, 0, -10, 0, 20, 0, 10, 0};

bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }

// The hand (0..2) a press at (x, y) picks on the hands stage, or -1.
int handAt(int x, int y)
{
    if (!between(y, 128, 206))
        return -1;
    for (int c = 0; c < 3; ++c)
        if (between(x, 22 + 99 * c, 100 + 99 * c))
            return c;
    return -1;
}

// The guess (0 higher, 1 same, 2 lower) a press picks on the cards stage, or -1.
int guessAt(int x, int y)
{
    if (!between(x, 121, 199))
        return -1;
    for (int k = 0; k < 3; ++k)
        if (between(y, 69 + 44 * k, 107 + 44 * k))
            return k;
    return -1;
}

int gameOf(int mode) { return between(mode, 11, 16) ? mode - 10 : between(mode, 21, 26) ? mode - 20 : 0; }

void (TForm1::*const kPractice[7])() = {nullptr,          &TForm1::N2Click, &TForm1::N3Click, &TForm1::N4Click,
                                        &TForm1::N5Click, &TForm1::N6Click, &TForm1::N7Click};

class Soak : public testsupport::GameTest {
protected:
    std::mt19937 player;

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(player); }

    // A point inside mini-game n's press area.
    std::pair<int, int> inside(int n)
    {
        switch (n) {
        case 1: return {uniform(127, 194), uniform(107, 134)};
        case 2: {
            const int c = uniform(0, 2);
            return {uniform(22 + 99 * c, 100 + 99 * c), uniform(128, 206)};
        }
        case 3: return {uniform(123, 190), uniform(165, 192)};
        case 4: {
            const int k = uniform(0, 6);
            return {uniform(21 + 40 * k, 59 + 40 * k), uniform(305, 343)};
        }
        case 5: {
            const int k = uniform(0, 2);
            return {uniform(121, 199), uniform(69 + 44 * k, 107 + 44 * k)};
        }
        default: return {uniform(141, 179), uniform(101, 139)};
        }
    }
    bool buttonInPlay(const platform::Button* b) const { return b->visible() && b->enabled() && b->top() < 360; }
};

TEST_F(Soak, RandomPlayerKeepsTheGameConsistent)
{
    const unsigned seed = unsigned(envInt("PICOTAM_SOAK_SEED", int(std::random_device{}() & 0x7fffffff)));
    const int target = envInt("PICOTAM_SOAK_TURNS", 3000);
    std::cout << "soak seed " << seed << " (PICOTAM_SOAK_SEED=" << seed << " replays it), " << target << " turns"
              << std::endl;
    RecordProperty("seed", std::to_string(seed));
    app.seed(seed);
    player.seed(seed ^ 0x5bd1e995u);
    app.setRecording(false);
    start();

    // --- the account kept apart from the game ------------------------------
    long expected = 200;
    bool missPending = false;
    int hand = -1;
    int guess = -1;
    int turns = 0, misses = 0, resets = 0, practiceEntries = 0, returns = 0, presses = 0;
    std::array<int, 7> entered{}, finished{}, practiced{};
    int previousMode = form->mode;
    std::string failure;
    auto fail = [&](const std::string& what) {
        if (!failure.empty())
            return;
        std::ostringstream s;
        s << what << " (seed " << seed << ", turn " << turns << ", t=" << app.now() << " ms, mode " << form->mode
          << ", point " << form->point << ", expected " << expected << ")";
        failure = s.str();
        app.terminate();
    };

    app.onRandom = [&](int n, int use, int v) {
        using namespace picotam;
        if (v < 0 || v >= n)
            fail("a draw out of its range");
        switch (use) {
        case DrawRingFace:
        case DrawDiceFace:
        case DrawPlaneFace: expected += prize(v); break;
        case DrawReelStop: expected += kReelPayout[std::size_t(v)]; break;
        case DrawHand:
            if (hand < 0)
                fail("an opponent's hand drawn without a hand pressed");
            else if (v != hand)
                expected += ((hand + 1) % 3 == v ? 1 : -1) * 10 * (hand + 1);
            break;
        case DrawCard2: {
            const int c = form->card1;
            const bool right = (guess == 0 && v > c) || (guess == 1 && v == c) || (guess == 2 && v < c);
            if (guess < 0)
                fail("a second card drawn without a guess");
            expected += right ? 30 : -10;
            break;
        }
        default: break;
        }
    };
    form->BitBtn2->onClick = [&] {
        ++turns;
        app.headlessSound().clearRequests();  // the backend's log of sounds would grow without end
        const int level = form->dat[8] == 1 ? 6 : form->dat[8] - 1;  // where the puck comes to rest
        if (form->dat[7 - level] == 0) {
            missPending = true;
            ++misses;
        }
        form->BitBtn2Click();
        if (missPending) {
            if (form->point == expected - 50)
                expected -= 50;
            else
                fail("a miss did not cost 50");
            missPending = false;
        }
    };
    form->N20->onClick = [&] {
        ++resets;
        expected = 200;
        form->N20Click();
    };
    window().onMouseDown = [&](platform::MouseButton b, int x, int y) {
        if (form->mode == 12 || form->mode == 22)
            hand = handAt(x, y) >= 0 ? handAt(x, y) : hand;
        if (form->mode == 15 || form->mode == 25)
            guess = guessAt(x, y) >= 0 ? guessAt(x, y) : guess;
        form->FormMouseDown(b, x, y);
    };

    // --- the checks after every event --------------------------------------
    app.afterEach = [&] {
        const int m = form->mode;
        if (!(m == 0 || m == 1 || between(m, 11, 16) || between(m, 21, 26)))
            fail("mode " + std::to_string(m));
        std::array<bool, 7> seen{};
        for (int i = 1; i <= 6; ++i) {
            const int f = form->dat[std::size_t(i)];
            if (!between(f, 0, 6) || seen[std::size_t(f)])
                fail("the column is not six distinct faces");
            else
                seen[std::size_t(f)] = true;
        }
        if (!between(form->dat[8], 1, 6))
            fail("meter level " + std::to_string(form->dat[8]));
        if (form->waitDepth() > 4)
            fail("waits nested " + std::to_string(form->waitDepth()) + " deep");
        if (missPending && form->point == expected - 50) {
            expected -= 50;
            missPending = false;
        }
        if (form->point != expected)
            fail("score " + std::to_string(form->point) + " where the account says " + std::to_string(expected));
        if (m != previousMode) {
            if (between(m, 11, 16))
                ++entered[std::size_t(m - 10)];
            if (between(m, 21, 26))
                ++practiced[std::size_t(m - 20)];
            if (between(previousMode, 11, 16) && m <= 1)
                ++finished[std::size_t(previousMode - 10)];
            previousMode = m;
        }
    };

    // --- the player ------------------------------------------------------------
    std::function<void()> act = [&] {
        if (turns >= target) {
            app.terminate();
            return;
        }
        const int pause = uniform(0, 9) == 0 ? uniform(400, 1500) : uniform(5, 400);
        app.at(app.now() + pause, act);
        const int m = form->mode;
        const bool idle = window().enabled() && form->waitDepth() == 0;
        const int r = uniform(0, 999);
        if (r < 4) {
            app.menuAt(app.now(), *form->N20);  // refused while the window is locked
        } else if (r < 8 && idle && m <= 1) {
            ++practiceEntries;
            (form.get()->*kPractice[uniform(1, 6)])();
        } else if (r < 60 && idle && between(m, 21, 26)) {
            ++returns;
            form->N10Click();
        } else if (idle && m <= 1 && !form->Timer1->enabled() && !form->Timer3->enabled() &&
                   !buttonInPlay(form->BitBtn1) && !buttonInPlay(form->BitBtn2)) {
            ++returns;  // a practice game that ended leaves no button: back to the hammer game
            form->N10Click();
        } else {
            int x = uniform(0, 319);
            int y = uniform(0, 359);
            const int n = gameOf(m);
            if (n != 0 && uniform(0, 9) < 7)
                std::tie(x, y) = inside(n);
            else if (n == 0 && uniform(0, 99) < 65)
                x = uniform(252, 307), y = uniform(296, 336);  // the start / hit button
            ++presses;
            app.pressAt(app.now(), x, y);
        }
    };
    app.at(10, act);

    const auto wallStart = std::chrono::steady_clock::now();
    try {
        app.runUntil(platform::kForever);
    } catch (const std::exception& e) {
        fail(std::string("the pump threw: ") + e.what());
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    ASSERT_EQ(failure, "");

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double perSecond = turns / std::max(seconds, 1e-6);
    std::ostringstream report;
    report << turns << " turns in " << seconds << " s (" << perSecond << " turns/s), " << app.now() / 1000
           << " s of game time, " << app.dispatched() << " events, " << presses << " presses (" << app.droppedInputs()
           << " dropped), " << misses << " misses, " << resets << " resets, " << practiceEntries
           << " practice entries, " << returns << " returns; peak RSS " << usage.ru_maxrss
           << " KiB\nentered from the hammer / finished / practised:";
    for (int n = 1; n <= 6; ++n)
        report << " " << n << ":" << entered[std::size_t(n)] << "/" << finished[std::size_t(n)] << "/"
               << practiced[std::size_t(n)];
    std::cout << report.str() << std::endl;
    RecordProperty("turns", turns);
    RecordProperty("turns_per_second", std::to_string(perSecond));
    RecordProperty("peak_rss_kib", std::to_string(usage.ru_maxrss));

    EXPECT_EQ(turns, target);
    EXPECT_LE(form->deepestWait(), 4);
    EXPECT_TRUE(form->closed());
    if (target >= 300) {
        // Enough turns that every face has come up many times.
        for (int n = 1; n <= 6; ++n) {
            EXPECT_GT(entered[std::size_t(n)], 0) << "mini-game " << n << " never entered";
            EXPECT_GT(finished[std::size_t(n)], 0) << "mini-game " << n << " never finished";
        }
    }
}

}  // namespace
