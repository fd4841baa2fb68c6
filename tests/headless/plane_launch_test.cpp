// Plane launch: seven planes wait on the runway; the one pressed climbs
// kClimb pixels a tick of Timer4 and shows a result picture when it reaches
// the top.
#include "tests/support/minigame_fixture.h"

#include "minigames/prize.h"

#include <utility>

namespace {

using picotam::kClimb;
using picotam::kFlightStep;
using picotam::kLanes;
using picotam::kPrizeChanges;
using picotam::kResultTile;
using picotam::kRunwayTop;
using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

namespace plane = testsupport::plane;
using namespace testsupport::plane;

// Ties the shared plane helpers to this test's form, so expected pictures are built from the same
// tiles the game draws with.
class PlaneLaunchTest : public testsupport::MinigameTest {
protected:
    // The count is never reset between flights, so a test that flies more than once takes the
    // difference from an earlier reading.
    int flightTicks() { return ticks(form->Timer4); }
    Surface with(Surface s, int tile, int x, int y) const { return plane::with(*form, std::move(s), tile, x, y); }
    Surface stage() const { return stageOf(4); }
    Surface emptied(Surface s) const { return plane::emptied(*form, std::move(s)); }
};

TEST_F(PlaneLaunchTest, EveryLaneFliesItsTicksToTheLandingTop)
{
    // The rule as stated: 73 ticks of 3 pixels from the runway's top at 304,
    // landing with the top at 85.
    EXPECT_EQ(kFlightTicks, 73) << "kFlightTicks = (kRunwayTop - kLastTopBelow) / kClimb + 1";
    EXPECT_EQ(kLandingTop, 85) << "kLandingTop = kRunwayTop - kFlightTicks * kClimb";
    for (int k = 0; k < kLanes; ++k) {
        SCOPED_TRACE(testing::Message() << "lane " << k);
        // Seven lanes share five result faces: lanes 0 to 6 get faces 0, 1, 2, 3, 4, 0, 1, so
        // every face also appears as a result picture here.
        const int face = k % 5;
        const int L = laneLeft(k);
        // Sets the runway up afresh, so every lane starts from a full row of waiting planes.
        form->N5Click();
        app.scriptRandom(picotam::DrawPlaneFace, {face});
        const int before = flightTicks();
        const Millis t = app.now() + 10;
        Surface launched;
        app.pressAt(t, L + 20, kRow);
        // Queued after the press for the same time, so it copies screen once the launch has
        // changed it. Both expected pictures in this file's flight tests build on such a copy.
        app.at(t, [&] { launched = form->screen; });
        // One millisecond before the last tick is due, which pins the landing to exactly t +
        // kFlight.
        app.at(t + kFlight - 1, [&] {
            EXPECT_EQ(flightTicks() - before, kFlightTicks - 1) << "one tick of kFlightTicks still to come";
        });
        // One second into the result: the flight timer is off, but the window stays locked until
        // the stage is set up again.
        app.at(t + kFlight + 1000, [&] {
            EXPECT_EQ(flightTicks() - before, kFlightTicks) << "a flight is kFlightTicks ticks";
            EXPECT_FALSE(form->Timer4->enabled());
            EXPECT_EQ(form->plane.Top, kLandingTop) << "the plane lands with its top at kLandingTop";
            EXPECT_FALSE(window().enabled()) << "locked through the result";
            // The plane at its last top and the result picture right above it.
            const Surface expected =
                with(with(launched, kPlaneTile, L, kLandingTop), kResultTile + face, L, kResultTop);
            // The score is left out because the result has changed it since the copy was taken.
            EXPECT_TRUE(sameBut(shown(), expected, {kScorePlace}));
        });
        app.runUntil(t + kWholeFlight);
        EXPECT_EQ(flightTicks() - before, kFlightTicks) << "a flight is kFlightTicks ticks";
        EXPECT_EQ(form->plane.Left, L);
    }
}

// The plane is drawn on the window alone, so screen must equal the copy from the launch after
// every tick checked here.
TEST_F(PlaneLaunchTest, ScreenNeverHoldsTheFlyingPlane)
{
    form->N5Click();
    app.scriptRandom(picotam::DrawPlaneFace, {1});
    const int L = laneLeft(2);
    const Millis t = 1000;
    Surface launched;
    app.pressAt(t, L + 20, kRow);
    // Filled in while the clock runs and read by the later callbacks, so it has to outlive them
    // all; the same holds for L.
    app.at(t, [&] { launched = form->screen; });
    // Between ticks: screen holds the stage as the launch left it; only the
    // window shows the plane, kPlaneTile on odd tops and kPlaneTile2 on even ones.
    for (int i = 1; i < kFlightTicks; ++i)
        app.at(t + kFlightStep * i + 10, [&, i] {
            SCOPED_TRACE(testing::Message() << "after tick " << i);
            // An odd climb of 3 switches between odd and even tops each tick: 301 after the first
            // shows kPlaneTile, 298 after the second shows kPlaneTile2.
            const int top = kRunwayTop - kClimb * i;
            EXPECT_EQ(form->plane.Top, top) << "the plane climbs kClimb (" << kClimb << ") pixels every kFlightStep ("
                                            << kFlightStep << ") ms from kRunwayTop (" << kRunwayTop << ")";
            EXPECT_TRUE(form->screen == launched);
            EXPECT_TRUE(shown() == with(launched, top % 2 == 0 ? kPlaneTile2 : kPlaneTile, L, top));
            EXPECT_FALSE(window().enabled());
        });
    app.runUntil(t + kWholeFlight);
    EXPECT_EQ(flightTicks(), kFlightTicks) << "a flight is kFlightTicks ticks";
    EXPECT_EQ(form->plane.Left, L);
}

// Each case starts practice anew with its own score, flies one plane and compares the change with
// the prize table.
TEST_F(PlaneLaunchTest, ResultFaceScoresAndPracticeSetsTheStageUpAgain)
{
    // Only the sound is fixed for each face; the amount comes from kPrizeChanges. The last row
    // starts below zero to show that a win still adds its full amount there.
    const struct {
        int face, before;
        Sound sound;
    } cases[] = {
        {0, 200, Sound::Win},  {1, 200, Sound::Win}, {2, 200, Sound::Win},  {3, 200, Sound::Lose},
        {4, 200, Sound::Lose}, {4, 20, Sound::Lose}, {2, -100, Sound::Win},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " from " << c.before);
        form->point = c.before;
        form->N5Click();
        // Taken after N5Click, so just the sounds of this flight and its result are counted.
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawPlaneFace, {c.face});
        // pressNow returns the time of the press, from which the whole flight and its result are
        // measured.
        const Millis t = pressNow(160, kRow);
        app.runUntil(t + kWholeFlight);
        const int change = kPrizeChanges[std::size_t(c.face)];
        EXPECT_EQ(form->point, c.before + change)
            << "prize face " << c.face << " changes the score by kPrizeChanges[" << c.face << "] (" << change << ")";
        EXPECT_EQ(lastSound(), sound(c.sound));
        EXPECT_EQ(plays(c.sound, from), 1);
        EXPECT_EQ(form->mode, picotam::practiceMode(4));
        EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace})) << "seven planes wait again";
        // The window has been brought up to date with screen as well, so no part of the flight or
        // the result is left visible.
        EXPECT_TRUE(shown() == form->screen);
        EXPECT_TRUE(window().enabled());
    }
}

}  // namespace
