// A long random game: a player who presses anywhere at random moments, hits
// the start and hit buttons, plays every mini-game, resets the score and now
// and then takes a practice entry. After every event the game's state is
// checked, and the score against an account kept apart from the game: from
// the draws the random source hands out and the presses the player made.
//
// The seed is printed; PICOTAM_SOAK_SEED=N plays the same game again.
// PICOTAM_SOAK_TURNS sets the number of strikes (default 3000).
#include "tests/support/game_fixture.h"

#include "game/modes.h"
#include "minigames/high_low.h"
#include "minigames/janken.h"
#include "minigames/picture_reel.h"
#include "minigames/prize.h"

#include <sys/resource.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <sstream>

namespace {

using picotam::beats;
using picotam::gameOfMode;
using picotam::hammerMode;
using picotam::kDatMeter;
using picotam::kMissCost;
using picotam::kPrizeChanges;
using picotam::kReelPayouts;
using picotam::kRightGain;
using picotam::kStartScore;
using picotam::kWrongCost;
using picotam::practiceMode;
using picotam::stake;
using picotam::TForm1;
using platform::Millis;

int envInt(const char* name, int fallback)
{
    const char* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? int(std::strtoul(v, nullptr, 10)) : fallback;
}

bool between(int v, int lo, int hi) { return v >= lo && v <= hi; }
bool hammerEntered(int mode) { return between(mode, hammerMode(1), hammerMode(picotam::kMiniGames)); }
bool practised(int mode) { return between(mode, practiceMode(1), practiceMode(picotam::kMiniGames)); }

// The control of mini-game n a press at (x, y) reaches, or -1: the hand
// (0..2) on the hands stage, the guess (0 higher, 1 same, 2 lower) on the cards.
int controlAt(const TForm1& form, int n, int x, int y)
{
    const std::vector<picotam::PressArea> areas = form.miniGames[std::size_t(n)].controls();
    for (std::size_t c = 0; c < areas.size(); ++c)
        if (areas[c].contains(x, y))
            return int(c);
    return -1;
}

void (TForm1::*const kPractice[7])() = {nullptr,          &TForm1::N2Click, &TForm1::N3Click, &TForm1::N4Click,
                                        &TForm1::N5Click, &TForm1::N6Click, &TForm1::N7Click};

class Soak : public testsupport::GameTest {
protected:
    std::mt19937 player;

    int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(player); }

    // A point inside one of mini-game n's press areas.
    std::pair<int, int> inside(int n)
    {
        const std::vector<picotam::PressArea> areas = form->miniGames[std::size_t(n)].controls();
        const picotam::PressArea& a = areas[std::size_t(uniform(0, int(areas.size()) - 1))];
        const int edge = a.bounds == picotam::PressArea::Strict ? 1 : 0;
        return {uniform(a.left + edge, a.right - edge), uniform(a.top + edge, a.bottom - edge)};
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
    long expected = kStartScore;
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

    // A miss is scored during the strike, once the puck has flown: until then
    // the score is the account's, then the account less the miss's cost.
    auto settleMiss = [&] {
        if (!missPending || form->point == expected)
            return;
        if (form->point == expected - kMissCost)
            expected -= kMissCost;
        else
            fail("a miss costs kMissCost (" + std::to_string(kMissCost) + "): score " + std::to_string(form->point) +
                 ", expected " + std::to_string(expected - kMissCost));
        missPending = false;
    };

    app.onRandom = [&](int n, int use, int v) {
        using namespace picotam;
        if (v < 0 || v >= n)
            fail("a draw out of its range");
        switch (use) {
        case DrawRingFace:
        case DrawDiceFace:
        case DrawPlaneFace: expected += kPrizeChanges[std::size_t(v)]; break;
        case DrawReelStop: expected += kReelPayouts[std::size_t(v)].change; break;
        case DrawHand:
            if (hand < 0)
                fail("an opponent's hand drawn without a hand pressed");
            else if (v != hand)
                expected += (beats(hand, v) ? 1 : -1) * stake(hand);
            break;
        case DrawCard2: {
            const int c = form->card1;
            const bool right = (guess == 0 && v > c) || (guess == 1 && v == c) || (guess == 2 && v < c);
            if (guess < 0)
                fail("a second card drawn without a guess");
            expected += right ? kRightGain : -kWrongCost;
            break;
        }
        default: break;
        }
    };
    form->BitBtn2->onClick = [&] {
        ++turns;
        app.headlessSound().clearRequests();  // the backend's log of sounds would grow without end
        // The meter frame the strike takes: the one before the frame to come.
        const int level = form->dat[kDatMeter] == 1 ? picotam::kMeterFrames : form->dat[kDatMeter] - 1;
        if (form->dat[std::size_t(picotam::kSlots + 1 - level)] == 0) {
            missPending = true;
            ++misses;
        }
        form->BitBtn2Click();
        settleMiss();
        if (missPending)
            fail("a miss costs kMissCost (" + std::to_string(kMissCost) + "): the strike left the score alone");
    };
    form->N20->onClick = [&] {
        settleMiss();  // a reset in the miss's pause comes after its cost
        ++resets;
        expected = kStartScore;
        form->N20Click();
    };
    window().onMouseDown = [&](platform::MouseButton b, int x, int y) {
        const int n = gameOfMode(form->mode);
        const int c = n == 0 ? -1 : controlAt(*form, n, x, y);
        if (c >= 0 && n == 2)
            hand = c;
        if (c >= 0 && n == 5)
            guess = c;
        form->FormMouseDown(b, x, y);
    };

    // --- the checks after every event --------------------------------------
    app.afterEach = [&] {
        const int m = form->mode;
        if (!(m == 0 || m == picotam::kHammerGame || hammerEntered(m) || practised(m)))
            fail("mode " + std::to_string(m));
        std::array<bool, picotam::kFaces> seen{};
        for (int i = 1; i <= picotam::kSlots; ++i) {
            const int f = form->dat[std::size_t(i)];
            if (!between(f, 0, picotam::kFaces - 1) || seen[std::size_t(f)])
                fail("the column is not six distinct faces");
            else
                seen[std::size_t(f)] = true;
        }
        if (!between(form->dat[kDatMeter], 1, picotam::kMeterFrames))
            fail("meter level " + std::to_string(form->dat[kDatMeter]));
        if (form->waitDepth() > 4)
            fail("waits nested " + std::to_string(form->waitDepth()) + " deep");
        settleMiss();
        if (form->point != expected)
            fail("score " + std::to_string(form->point) + " where the account says " + std::to_string(expected));
        if (m != previousMode) {
            if (hammerEntered(m))
                ++entered[std::size_t(gameOfMode(m))];
            if (practised(m))
                ++practiced[std::size_t(gameOfMode(m))];
            if (hammerEntered(previousMode) && m <= picotam::kHammerGame)
                ++finished[std::size_t(gameOfMode(previousMode))];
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
        } else if (r < 60 && idle && practised(m)) {
            ++returns;
            form->N10Click();
        } else if (idle && m <= 1 && !form->Timer1->enabled() && !form->Timer3->enabled() &&
                   !buttonInPlay(form->BitBtn1) && !buttonInPlay(form->BitBtn2)) {
            ++returns;  // a practice game that ended leaves no button: back to the hammer game
            form->N10Click();
        } else {
            int x = uniform(0, 319);
            int y = uniform(0, 359);
            const int n = gameOfMode(m);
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
        for (int n = 1; n <= picotam::kMiniGames; ++n) {
            EXPECT_GT(entered[std::size_t(n)], 0) << "mini-game " << n << " never entered";
            EXPECT_GT(finished[std::size_t(n)], 0) << "mini-game " << n << " never finished";
        }
    }
}

}  // namespace
