// Rock-paper-scissors: the player picks one of three hands, the opponent's is
// drawn. Hand 0 beats 1, 1 beats 2, 2 beats 0; the stake is 10, 20 or 30 by
// the hand chosen, and a tie replays without a change of score.
#include "tests/support/minigame_fixture.h"

#include <vector>

#include "minigames/janken.h"

namespace {

using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;
using testsupport::janken::hand;
using testsupport::janken::playerPlace;

constexpr Rect kOpponent{120, 41, 200, 121};
// The picture in borg2 of hand h when beaten, one 80 by 80 cell per hand down the column at x 400:
// hand 2 gives {400, 160, 480, 240}.
Rect beatenHand(int h) { return {400, 80 * h, 480, 80 * h + 80}; }

class JankenTest : public testsupport::MinigameTest {
protected:
    Surface stage() const { return stageOf(2); }
};

TEST_F(JankenTest, EveryPairingScoresTheStakeOfTheChosenHand)
{
    enum Outcome { Tie, Win, Loss };
    // The nine pairings, then two rows for scores around zero. The stake goes by the player's hand
    // c and not by the opponent's b: hand 2 loses 30 to hand 1, so 10 becomes -20, while hand 0
    // wins 10, so -30 becomes -20.
    const struct {
        int c, b;
        Outcome outcome;
        int before, after;
    } cases[] = {
        {0, 0, Tie, 200, 200}, {0, 1, Win, 200, 210}, {0, 2, Loss, 200, 190}, {1, 0, Loss, 200, 180},
        {1, 1, Tie, 200, 200}, {1, 2, Win, 200, 220}, {2, 0, Win, 200, 230},  {2, 1, Loss, 200, 170},
        {2, 2, Tie, 200, 200}, {2, 1, Loss, 10, -20}, {0, 1, Win, -30, -20},
    };
    const int pressX[] = {60, 160, 260};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "hand " << c.c << " against " << c.b << " from " << c.before);
        form->point = c.before;
        form->N3Click();
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawHand, {c.b});
        const Millis t = app.now() + 10;
        // 1 s after the press both hands are up for 1.2 s.
        app.at(t + 1600, [&] {
            // Only a win swaps the opponent's hand for its beaten picture; after a tie or a loss
            // the plain hand stays. The check at t + 1600 lies 600 ms inside the span from 1000 to
            // 2200 in which both hands are up.
            const Rect opponent = c.outcome == Win ? beatenHand(c.b) : hand(c.b);
            EXPECT_TRUE(holds(shown(), kOpponent, form->borg2, opponent));
            EXPECT_TRUE(holds(shown(), playerPlace(c.c), form->borg2, hand(c.c)));
            EXPECT_FALSE(window().enabled());
        });
        app.pressAt(t, pressX[c.c], 160);
        app.runUntil(t);
        EXPECT_EQ(form->point, c.after) << "a win adds the stake of the hand chosen, a loss takes it, a tie leaves "
                                           "the score: stake("
                                        << c.c << ") = " << picotam::stake(c.c);
        // A tie plays Sound::Lose as well, which the count of sounds in the hammer test below
        // relies on.
        const Sound s = c.outcome == Win ? Sound::Win : Sound::Lose;
        EXPECT_EQ(lastSound(), sound(s));
        EXPECT_EQ(plays(s, from), 1);
        EXPECT_EQ(plays(Sound::Click, from), 1);
        // Practice mode starts over on the plain stage.
        EXPECT_EQ(form->mode, picotam::practiceMode(2));
        // The score's place is left out of the comparison because the points differ from row to
        // row.
        EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace}));
        EXPECT_TRUE(shown() == form->screen);
        EXPECT_TRUE(window().enabled());
        EXPECT_GE(app.now() - t, 2200);
        EXPECT_LE(app.now() - t, 2202);
    }
}

TEST_F(JankenTest, HammerTiesReplayAtTheSameDepthAndTheWinEndsTheTurnOnce)
{
    constexpr int kTies = 10;
    constexpr Millis kGame = 3000;  // a press every 3 s; a game takes 2.2 s
    strikeInto(2);
    // Presses at x 160 pick hand 1, so ten drawn 1s make ten ties and the final 2 makes the win.
    // The eleven draws match the eleven presses queued below.
    std::vector<int> hands(kTies, 1);
    hands.push_back(2);  // hand 1 beats 2 and wins 20
    app.scriptRandom(picotam::DrawHand, hands);
    std::size_t fromStage = 0;
    int deepestAfterOneTie = 0;
    int deepestAfterAllTies = 0;
    // Runs 1 ms before the first press and sets fromStage through the reference capture, so the
    // counts at the end leave out the sounds made on the way to the stage.
    app.at(kStageUp - 1, [&] {
        EXPECT_EQ(form->mode, picotam::hammerMode(2));
        EXPECT_EQ(window().borderIcons(), platform::biMinimize);
        EXPECT_TRUE(sameBut(shown(), stage(), {kScorePlace}));
        fromStage = requestCount();
    });
    for (int i = 0; i <= kTies; ++i)
        app.pressAt(kStageUp + kGame * i, 160, 160);
    // Check i runs 500 ms before press i, thus 2500 ms after the press before it and 300 ms after
    // that game's 2200 ms are over. i is captured by value, since the loop has ended by the time
    // the checks run.
    for (int i = 1; i <= kTies; ++i)
        app.at(kStageUp + kGame * i - 500, [&, i] {
            SCOPED_TRACE(testing::Message() << "after tie " << i);
            EXPECT_EQ(form->mode, picotam::hammerMode(2));
            EXPECT_EQ(form->point, picotam::kStartScore) << "a tie leaves the score";
            EXPECT_TRUE(window().enabled());
            EXPECT_EQ(window().borderIcons(), platform::biMinimize);
            EXPECT_TRUE(sameBut(shown(), stage(), {kScorePlace})) << "the plain stage again";
            // The depth after the first tie is the yardstick. If each replay started from inside
            // the wait of the game before it, the depth would grow with the ties and the tenth
            // would differ from the first.
            if (i == 1)
                deepestAfterOneTie = form->deepestWait();
            if (i == kTies)
                deepestAfterAllTies = form->deepestWait();
        });
    runToEndOfTurn();
    // Without this, two zeros, as left by checks that did not run, would pass the comparison
    // below.
    EXPECT_GT(deepestAfterOneTie, 0);
    EXPECT_EQ(deepestAfterAllTies, deepestAfterOneTie) << "ties must not nest waits";
    EXPECT_EQ(form->point, picotam::kStartScore + picotam::stake(1)) << "the win alone scored: stake(1)";
    EXPECT_EQ(plays(Sound::Lose, fromStage), kTies);
    EXPECT_EQ(plays(Sound::Win, fromStage), 1);
    EXPECT_EQ(plays(Sound::Spin, fromStage), 1) << "one next spin";
    expectBackAtHammer();
    // Exactly one spin follows: its stop brings the hit button, and nothing more.
    app.runUntil(app.now() + 1500);
    EXPECT_EQ(plays(Sound::Spin, fromStage), 1);
    EXPECT_EQ(form->dat[picotam::kDatHits], 1);
    EXPECT_TRUE(form->BitBtn2->visible());
}

}  // namespace
