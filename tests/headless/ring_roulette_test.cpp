// Ring roulette: one press on the start area sends the marker 20 to 39 fields
// round the ring of 18; a prize face is drawn where it stops and scored.
#include "tests/support/minigame_fixture.h"

namespace {

using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::facePicture;
using testsupport::holds;
using testsupport::kPlain;
using testsupport::sameBut;

// Source rectangle in form->borg1, passed to holds() as the picture expected on a field: 40 by 40,
// the size of one field.
constexpr Rect kMarker{0, 360, 40, 400};

class RingRouletteTest : public testsupport::MinigameTest {
protected:
    Surface stage() const { return stageOf(1); }
};

TEST_F(RingRouletteTest, MarkerStopsOnFieldNModEighteenAndOnlyTheFaceScores)
{
    // 20 and 39 are the shortest and longest runs. 35 and 36 straddle the end of the second lap:
    // 35 stops on field 17, and 36 wraps to field 0 with field 17 as the one left behind.
    const struct {
        int n;
        Rect stop;  // field n mod 18
        Rect left;  // the field before it, which the marker left last
    } cases[] = {
        {20, {100, 41, 140, 81}, {60, 41, 100, 81}},   // field 2
        {35, {20, 81, 60, 121}, {20, 121, 60, 161}},   // field 17
        {36, {20, 41, 60, 81}, {20, 81, 60, 121}},     // field 0
        {39, {140, 41, 180, 81}, {100, 41, 140, 81}},  // field 3
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "n = " << c.n);
        // Each case enters afresh, because a finished run leaves the start area dead.
        form->N2Click();
        form->point = 200;
        const std::size_t from = requestCount();
        // The draw counts from 0 and the game adds 20 steps, so n = 35 is scripted as 15.
        app.scriptRandom(picotam::DrawRingSteps, {c.n - 20});
        app.scriptRandom(picotam::DrawRingFace, {1});
        // The press lies 10 ms ahead so that the check inside the run can be queued before it. At
        // t + 100 the first 200 ms step is half over.
        const Millis t = app.now() + 10;
        // The first step always leaves field 0 for field 1.
        app.at(t + 100, [&] {
            EXPECT_TRUE(holds(shown(), Rect{20, 41, 60, 81}, form->borg1, kPlain));
            EXPECT_TRUE(holds(shown(), Rect{60, 41, 100, 81}, form->borg1, kMarker));
        });
        app.pressAt(t, 160, 120);
        // The whole run plays out inside the press, so this returns with the clock far past t; the
        // timing checks below measure that.
        app.runUntil(t);
        EXPECT_TRUE(holds(form->screen, c.stop, form->borg1, facePicture(1)));
        EXPECT_TRUE(holds(shown(), c.stop, form->borg1, facePicture(1)));
        EXPECT_TRUE(holds(form->screen, c.left, form->borg1, kPlain));
        EXPECT_EQ(plays(Sound::Click, from), c.n);
        EXPECT_EQ(form->point, 250) << "face 1 wins 50 wherever the marker stops";
        // n steps of 200 ms, then 1.2 s with the face.
        EXPECT_GE(app.now() - t, 200 * c.n + 1200);
        // Allows 1 ms of overrun for each wait, n steps and the final pause: n = 20 may take 5200
        // to 5221 ms.
        EXPECT_LE(app.now() - t, 201 * c.n + 1201);
    }
}

TEST_F(RingRouletteTest, PrizeFaceScoresWithItsSound)
{
    // The last three rows start at or below zero or cross it: the score is not clamped, so 50 less
    // 90 gives -40.
    const struct {
        int face, before, after;
        Sound sound;
    } cases[] = {
        {0, 200, 210, Sound::Win},  {1, 200, 250, Sound::Win},  {2, 200, 290, Sound::Win},
        {3, 200, 190, Sound::Lose}, {4, 200, 150, Sound::Lose}, {5, 200, 110, Sound::Lose},
        {5, 50, -40, Sound::Lose},  {3, 0, -10, Sound::Lose},   {0, -100, -90, Sound::Win},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " from " << c.before);
        form->point = c.before;
        form->N2Click();
        const std::size_t from = requestCount();
        // A draw of 0 means 20 steps, hence field 2 in the picture check below.
        app.scriptRandom(picotam::DrawRingSteps, {0});
        app.scriptRandom(picotam::DrawRingFace, {c.face});
        pressNow(160, 120);
        EXPECT_EQ(form->point, c.after);
        EXPECT_EQ(lastSound(), sound(c.sound));
        EXPECT_EQ(plays(c.sound, from), 1);
        EXPECT_TRUE(holds(shown(), Rect{100, 41, 140, 81}, form->borg1, facePicture(c.face)));
    }
}

TEST_F(RingRouletteTest, PracticeRunEndsInModeOneAndLeavesTheRingStanding)
{
    form->N2Click();
    app.scriptRandom(picotam::DrawRingSteps, {5});
    app.scriptRandom(picotam::DrawRingFace, {2});
    pressNow(160, 120);
    // The dead start area can only be tested once the run has ended, so stop here otherwise.
    ASSERT_EQ(form->mode, 1);
    const Surface after = form->screen;
    const std::size_t from = requestCount();
    pressNow(160, 120);
    EXPECT_EQ(requestCount(), from) << "the start area is dead after the run";
    EXPECT_TRUE(form->screen == after);
    // 200 at the start plus 90 for face 2, and nothing more from the second press.
    EXPECT_EQ(form->point, 290);
    EXPECT_TRUE(window().enabled());
    EXPECT_FALSE(form->BitBtn1->visible());
    EXPECT_FALSE(form->BitBtn2->visible());
    // Entering again draws a fresh stage with a live start area.
    form->N2Click();
    EXPECT_EQ(form->mode, 21);
    // The score place is left out, since the points carry over from the run.
    EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace}));
}

}  // namespace
