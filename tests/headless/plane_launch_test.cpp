// Plane launch: seven planes wait on the runway; the one pressed climbs 3
// pixels a tick of Timer4 and shows a result picture when it reaches the top.
#include "tests/support/minigame_fixture.h"

namespace {

using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::holds;
using testsupport::sameBut;

constexpr int kFlightTicks = 73;
constexpr Millis kFlight = kFlightTicks * 20;  // the last tick, after the launch
constexpr Millis kWholeFlight = 4000;          // flight, 2 s of result, and some

constexpr int kPlaneTile = 72;
constexpr int kPlaneTile2 = 73;
constexpr int kPadTile = 78;
constexpr int kRow = 324;  // a Y inside the press row
int laneLeft(int k) { return 20 + 40 * k; }

class PlaneLaunchTest : public testsupport::MinigameTest {
protected:
    int flightTicks() { return ticks(form->Timer4); }
    Surface with(Surface s, int tile, int x, int y) const
    {
        form->ImageList1.draw(s, x, y, tile);
        return s;
    }
    // The stage as it waits: background and seven planes.
    Surface stage() const
    {
        Surface s = boardFrom(form->borg4);
        for (int k = 0; k < 7; ++k)
            s = with(s, kPlaneTile, laneLeft(k), 304);
        return s;
    }
    // The stage once a plane has left: a pad over every lane.
    Surface emptied(Surface s) const
    {
        for (int k = 0; k < 7; ++k)
            s = with(s, kPadTile, laneLeft(k), 304);
        return s;
    }
};

TEST_F(PlaneLaunchTest, OnlyAPressStrictlyInsideALaneLaunches)
{
    const struct {
        int x, y;
    } misses[] = {
        {20, kRow}, {60, kRow}, {100, kRow}, {140, kRow}, {180, kRow}, {220, kRow}, {260, kRow}, {300, kRow},
        {40, 304},  {40, 344},  {280, 304},  {280, 344},  {60, 305},   {10, kRow},  {310, kRow}, {160, 200},
    };
    form->N5Click();
    const Surface before = form->screen;
    EXPECT_TRUE(sameBut(before, stage(), {kScorePlace}));
    for (const auto& c : misses) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        const std::size_t from = requestCount();
        pressNow(c.x, c.y);
        EXPECT_FALSE(form->Timer4->enabled());
        EXPECT_TRUE(window().enabled());
        EXPECT_EQ(requestCount(), from);
        EXPECT_TRUE(form->screen == before);
        EXPECT_EQ(form->mode, 24);
    }

    const struct {
        int x, y, lane;
    } launches[] = {
        {21, 305, 0},   {299, 343, 6},  {59, kRow, 0},  {61, kRow, 1},  {101, kRow, 2},
        {179, kRow, 3}, {200, kRow, 4}, {221, kRow, 5}, {259, kRow, 5},
    };
    for (const auto& c : launches) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        const Surface waiting = form->screen;
        const Millis t = pressNow(c.x, c.y);
        EXPECT_TRUE(form->Timer4->enabled());
        EXPECT_FALSE(window().enabled()) << "locked for the flight";
        EXPECT_EQ(form->plane, (Rect{laneLeft(c.lane), 304, laneLeft(c.lane) + 40, 344}));
        EXPECT_EQ(form->wkrect, (Rect{0, 0, 40, 40}));
        EXPECT_EQ(lastSound(), sound(Sound::Flight));
        EXPECT_TRUE(form->screen == emptied(waiting));
        app.runUntil(t + kWholeFlight);
        EXPECT_FALSE(form->Timer4->enabled());
        EXPECT_TRUE(window().enabled());
        EXPECT_EQ(form->mode, 24);
    }
}

TEST_F(PlaneLaunchTest, EveryLaneFliesSeventyThreeTicksToTopEightyFive)
{
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(testing::Message() << "lane " << k);
        const int face = k % 5;
        const int L = laneLeft(k);
        form->N5Click();
        app.scriptRandom(picotam::DrawPlaneFace, {face});
        const int before = flightTicks();
        const Millis t = app.now() + 10;
        Surface launched;
        app.pressAt(t, L + 20, kRow);
        app.at(t, [&] { launched = form->screen; });
        app.at(t + kFlight - 1, [&] { EXPECT_EQ(flightTicks(), before + kFlightTicks - 1); });
        app.at(t + kFlight + 1000, [&] {
            EXPECT_EQ(flightTicks(), before + kFlightTicks);
            EXPECT_FALSE(form->Timer4->enabled());
            EXPECT_EQ(form->plane.Top, 85);
            EXPECT_FALSE(window().enabled()) << "locked through the result";
            // The plane at its last top and the result picture right above it.
            const Surface expected = with(with(launched, kPlaneTile, L, 85), 80 + face, L, 46);
            EXPECT_TRUE(sameBut(shown(), expected, {kScorePlace}));
        });
        app.runUntil(t + kWholeFlight);
        EXPECT_EQ(flightTicks(), before + kFlightTicks);
        EXPECT_EQ(form->plane.Left, L);
    }
}

TEST_F(PlaneLaunchTest, ScreenNeverHoldsTheFlyingPlaneAndInputWaitsForTheEnd)
{
    form->N5Click();
    app.scriptRandom(picotam::DrawPlaneFace, {1});
    const int L = laneLeft(2);
    const Millis t = 1000;
    Surface launched;
    app.pressAt(t, L + 20, kRow);
    app.at(t, [&] { launched = form->screen; });
    // Between ticks: screen holds the stage as the launch left it; only the
    // window shows the plane, frame 72 on odd tops and 73 on even ones.
    for (int i = 1; i < kFlightTicks; ++i)
        app.at(t + 20 * i + 10, [&, i] {
            SCOPED_TRACE(testing::Message() << "after tick " << i);
            const int top = 304 - 3 * i;
            EXPECT_EQ(form->plane.Top, top);
            EXPECT_TRUE(form->screen == launched);
            EXPECT_TRUE(shown() == with(launched, top % 2 == 0 ? kPlaneTile2 : kPlaneTile, L, top));
            EXPECT_FALSE(window().enabled());
        });
    app.pressAt(t + 705, laneLeft(5) + 20, kRow);
    app.menuAt(t + 905, *form->N20);
    app.pressAt(t + kFlight + 1000, laneLeft(5) + 20, kRow);
    app.menuAt(t + kFlight + 1500, *form->N20);
    app.runUntil(t + kWholeFlight);
    EXPECT_EQ(app.droppedInputs(), 4);
    EXPECT_EQ(flightTicks(), kFlightTicks);
    EXPECT_EQ(form->plane.Left, L);
    EXPECT_EQ(form->point, 250);
    EXPECT_TRUE(window().enabled());
}

TEST_F(PlaneLaunchTest, ResultFaceScoresAndPracticeSetsTheStageUpAgain)
{
    const struct {
        int face, before, after;
        Sound sound;
    } cases[] = {
        {0, 200, 210, Sound::Win},  {1, 200, 250, Sound::Win}, {2, 200, 290, Sound::Win},  {3, 200, 190, Sound::Lose},
        {4, 200, 150, Sound::Lose}, {4, 20, -30, Sound::Lose}, {2, -100, -10, Sound::Win},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "face " << c.face << " from " << c.before);
        form->point = c.before;
        form->N5Click();
        const std::size_t from = requestCount();
        app.scriptRandom(picotam::DrawPlaneFace, {c.face});
        const Millis t = pressNow(160, kRow);
        app.runUntil(t + kWholeFlight);
        EXPECT_EQ(form->point, c.after);
        EXPECT_EQ(lastSound(), sound(c.sound));
        EXPECT_EQ(plays(c.sound, from), 1);
        EXPECT_EQ(form->mode, 24);
        EXPECT_TRUE(sameBut(form->screen, stage(), {kScorePlace})) << "seven planes wait again";
        EXPECT_TRUE(shown() == form->screen);
        EXPECT_TRUE(window().enabled());
    }
}

TEST_F(PlaneLaunchTest, HammerLandingFliesOnceAndStartsTheNextSpin)
{
    strikeInto(4);
    app.scriptRandom(picotam::DrawPlaneFace, {2});
    const int L = laneLeft(5);
    app.at(kStageUp - 1, [&] {
        EXPECT_EQ(form->mode, 14);
        EXPECT_EQ(window().borderIcons(), platform::biMinimize);
        EXPECT_TRUE(sameBut(shown(), stage(), {kScorePlace}));
    });
    app.pressAt(kStageUp, L + 20, kRow);
    app.at(kStageUp + 1000, [&] {
        EXPECT_FALSE(window().enabled());
        EXPECT_EQ(lastSound(), sound(Sound::Flight));
    });
    app.at(kStageUp + kFlight + 1000, [&] {
        // Pads over the lanes, the plane at (L,85), face 2 above it.
        const Surface expected = with(with(emptied(stage()), kPlaneTile, L, 85), 82, L, 46);
        EXPECT_TRUE(sameBut(form->screen, expected, {kScorePlace}));
        EXPECT_TRUE(sameBut(shown(), expected, {kScorePlace}));
        EXPECT_EQ(form->mode, 14);
        EXPECT_EQ(form->point, 290);
    });
    runToEndOfTurn();
    EXPECT_EQ(flightTicks(), kFlightTicks);
    EXPECT_EQ(form->point, 290);
    expectBackAtHammer();
}

}  // namespace
