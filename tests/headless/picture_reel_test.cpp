// Picture reel: a press on the start area flickers the reel for 3 s, then it
// stops on a picture drawn afresh, which pays by its table.
#include "tests/support/minigame_fixture.h"

#include <vector>

#include "minigames/picture_reel.h"

namespace {

using picotam::kReelPayouts;
using picotam::kStartScore;
using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

using namespace testsupport::reel;

// Tick and request counts run on through a whole test, so the tests compare against an earlier
// count or start from a request index.
class PictureReelTest : public testsupport::MinigameTest {
protected:
    // Times at which the spin sound was stopped, from request index from on.
    std::vector<Millis> spinStops(std::size_t from) { return requestTimes(Sound::Spin, from, true); }
    Surface stage() const { return stageOf(3); }
};

TEST_F(PictureReelTest, StopPicturePaysByTheTable)
{
    // The last two rows show that a score may cross or stay below zero: picture 3 takes 10, so 5
    // becomes -5, and picture 1 adds 30, so -50 becomes -20.
    const struct {
        int a, before, after;
        Sound sound;
    } cases[] = {
        {0, 200, 200, Sound::Lose}, {1, 200, 230, Sound::Win}, {2, 200, 200, Sound::Lose}, {3, 200, 190, Sound::Lose},
        {4, 200, 200, Sound::Lose}, {5, 200, 220, Sound::Win}, {6, 200, 200, Sound::Lose}, {7, 200, 210, Sound::Win},
        {8, 200, 200, Sound::Lose}, {3, 5, -5, Sound::Lose},   {1, -50, -20, Sound::Win},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture " << c.a << " from " << c.before);
        form->point = c.before;
        form->N4Click();
        // Taken after N4Click, so sounds requested by entering the game are not counted as part of
        // the spin.
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawReelStop, {c.a});
        const Millis t = app.now() + 10;
        // Looks in while the stopped picture is on show: the score has already changed, but the
        // window is still locked and the stage not yet set up again.
        app.at(t + kSpin + 900, [&] {
            EXPECT_TRUE(holds(shown(), kReelWindow, form->borg33, reelPicture(c.a)));
            EXPECT_EQ(form->point, c.after);
            EXPECT_FALSE(window().enabled());
        });
        app.pressAt(t, 150, 180);
        app.runUntil(t + kWholeSpin);
        EXPECT_EQ(form->point, c.after) << "picture " << c.a << " pays kReelPayouts[" << c.a << "] ("
                                        << kReelPayouts[std::size_t(c.a)].change << ")";
        EXPECT_EQ(lastSound(), sound(c.sound));
        EXPECT_EQ(plays(c.sound, from), 1);
        // A vector with one time checks two things at once: the spin sound was stopped once, and
        // exactly kSpin after the press.
        EXPECT_EQ(spinStops(from), std::vector<Millis>{t + kSpin});
        // Practice mode: the plain stage again, ready for the next spin.
        EXPECT_EQ(form->mode, picotam::practiceMode(3));
        EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace}));
        EXPECT_TRUE(shown() == form->screen);
        EXPECT_TRUE(window().enabled());
    }
}

// Only the spin sound is requested again. The flicker schedule and the single stop still follow
// the first press.
TEST_F(PictureReelTest, SecondPressBeforeTheFirstFlickerOnlyRestartsTheSpinSound)
{
    form->N4Click();
    // One press alone, as the measure.
    app.scriptRandom(picotam::DrawReelStop, {0});
    pressNow(150, 180);
    app.runUntil(app.now() + kWholeSpin);
    const int flickersOfOneSpin = ticks(form->Timer5);
    // With no flickers at all, the later comparison with twice this number would hold as 0 == 0
    // and prove nothing.
    ASSERT_GT(flickersOfOneSpin, 0);
    ASSERT_EQ(ticks(form->Timer6), 1);

    app.scriptRandom(picotam::DrawReelStop, {1, 7});  // a second stop would pay picture 7's amount more
    const std::size_t from = requestCount();
    const Millis t = app.now() + 10;
    app.pressAt(t, 150, 180);
    // The window is still enabled 20 ms after the first press, so this one reaches the form and is
    // not dropped.
    app.pressAt(t + 20, 150, 180);
    app.at(t + 20, [&] { EXPECT_TRUE(window().enabled()); });
    // Two full spins' time, so a second stop wrongly caused by the second press would still fall
    // inside the test.
    app.runUntil(t + 2 * kWholeSpin);
    EXPECT_EQ(app.droppedInputs(), 0) << "the second press is taken";
    EXPECT_EQ(plays(Sound::Spin, from), 2);
    // Counted from the first press: the second does not put the stop off to t + 20 + kSpin.
    EXPECT_EQ(spinStops(from), std::vector<Millis>{t + kSpin});
    // One stop tick from the measuring spin and one from this pair of presses.
    EXPECT_EQ(ticks(form->Timer6), 2);
    EXPECT_EQ(ticks(form->Timer5), 2 * flickersOfOneSpin);
    EXPECT_EQ(form->point, kStartScore + kReelPayouts[1].change) << "one stop, one payout";
    EXPECT_EQ(plays(Sound::Win, from), 1);
    EXPECT_EQ(form->mode, picotam::practiceMode(3));
}

TEST_F(PictureReelTest, PracticeSpinsAgainAndAgain)
{
    // Entered just once: each spin must leave the stage ready for the next press by itself.
    form->N4Click();
    const int stops[] = {1, 3, 5, 8};
    int score = kStartScore;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        app.scriptRandom(picotam::DrawReelStop, {stops[i]});
        pressNow(150, 180);
        app.runUntil(app.now() + kWholeSpin);
        // The expected score is carried along: from 200 the stops 1, 3, 5 and 8 give 230, 220, 240
        // and 240.
        score += kReelPayouts[std::size_t(stops[i])].change;
        EXPECT_EQ(form->point, score) << "each spin pays its picture's kReelPayouts entry";
        EXPECT_EQ(form->mode, picotam::practiceMode(3));
        EXPECT_EQ(ticks(form->Timer6), i + 1);
        EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace}));
    }
}

}  // namespace
