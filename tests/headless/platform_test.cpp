// The pixel code and the waits that every part of the game stands on.
#include "tests/support/game_fixture.h"

namespace {

using platform::Rect;
using platform::rgb;
using platform::Surface;

Surface numbered(int w, int h)
{
    Surface s(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            s.setPixel(x, y, platform::Pixel(y * 1000 + x + 1));
    return s;
}

TEST(Blit, CopiesEqualRectanglesAndClipsToBothSurfaces)
{
    const Surface src = numbered(10, 10);
    const struct {
        Rect to, from;
        int checkX, checkY;        // a destination pixel that must receive...
        platform::Pixel expected;  // ...this
    } cases[] = {
        {{0, 0, 4, 4}, {2, 3, 6, 7}, 0, 0, 3 * 1000 + 2 + 1},
        {{-2, -2, 3, 3}, {0, 0, 5, 5}, 0, 0, 2 * 1000 + 2 + 1},  // off the top-left of dst
        {{6, 6, 11, 11}, {0, 0, 5, 5}, 7, 7, 1 * 1000 + 1 + 1},  // off the bottom-right of dst
        {{0, 0, 5, 5}, {-3, -3, 2, 2}, 3, 3, 0 * 1000 + 0 + 1},  // source starts outside src
        {{0, 0, 5, 5}, {8, 8, 13, 13}, 1, 1, 9 * 1000 + 9 + 1},  // source runs past src
    };
    for (const auto& c : cases) {
        Surface dst(8, 8, 7);
        platform::blit(dst, c.to, src, c.from);
        EXPECT_EQ(dst.pixel(c.checkX, c.checkY), c.expected);
    }
    // The widest rectangles copy just the part both surfaces share.
    Surface whole(8, 8, 7);
    platform::blit(whole, Rect{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647}, src,
                   Rect{-2147483647 - 1, -2147483647 - 1, 2147483647, 2147483647});
    EXPECT_EQ(whole.pixel(7, 7), src.pixel(7, 7));
    // Rectangles of different sizes copy nothing.
    Surface dst(8, 8, 7);
    platform::blit(dst, Rect{0, 0, 4, 4}, src, Rect{0, 0, 5, 4});
    EXPECT_EQ(dst.pixel(0, 0), 7u);
    Surface released = numbered(4, 4);
    released.release();
    platform::blit(released, Rect{0, 0, 4, 4}, src, Rect{0, 0, 4, 4});
    platform::drawWhole(dst, 0, 0, released);
    EXPECT_EQ(released.width(), 0);
    EXPECT_EQ(dst.pixel(0, 0), 7u);
}

TEST(Blit, CopyWithinOneSurfaceReadsEveryPixelBeforeOverwritingIt)
{
    // Whole rows (one block) and part rows, moved up, down, left and right
    // by less than their size, against the same copy made through a spare
    // surface.
    const Rect moves[][2] = {
        {{0, 3, 10, 9}, {0, 0, 10, 6}},  // whole rows down
        {{0, 0, 10, 6}, {0, 3, 10, 9}},  // whole rows up
        {{2, 3, 8, 9}, {1, 1, 7, 7}},    // part rows down and right
        {{1, 1, 7, 7}, {2, 3, 8, 9}},    // part rows up and left
        {{3, 2, 9, 5}, {1, 2, 7, 5}},    // along the same rows
    };
    for (const auto& [to, from] : moves) {
        Surface expected = numbered(10, 10);
        Surface spare(10, 10);
        platform::blit(spare, from, expected, from);
        platform::blit(expected, to, spare, from);

        Surface s = numbered(10, 10);
        platform::blit(s, to, s, from);
        EXPECT_TRUE(s == expected) << "to " << to.Left << "," << to.Top << " from " << from.Left << "," << from.Top;
    }
}

TEST(ImageList, PureWhiteIsTransparentAndAnyOtherColourIsDrawn)
{
    Surface tile(40, 40, rgb(255, 255, 255));
    tile.setPixel(1, 1, rgb(255, 255, 254));
    tile.setPixel(2, 2, rgb(0, 0, 0));
    platform::ImageList list;
    list.addMasked(tile);
    tile.setPixel(3, 3, rgb(1, 2, 3));  // the list keeps its own copy
    Surface dst(100, 100, rgb(10, 20, 30));
    list.draw(dst, 50, 50, 0);
    EXPECT_EQ(dst.pixel(50, 50), rgb(10, 20, 30));
    EXPECT_EQ(dst.pixel(51, 51), rgb(255, 255, 254));
    EXPECT_EQ(dst.pixel(52, 52), rgb(0, 0, 0));
    EXPECT_EQ(dst.pixel(53, 53), rgb(10, 20, 30));
    list.draw(dst, 80, 80, 0);  // half off the surface: clipped
    list.draw(dst, 0, 0, 1);    // no such tile
    EXPECT_EQ(dst.pixel(81, 81), rgb(255, 255, 254));
    EXPECT_EQ(dst.pixel(1, 1), rgb(10, 20, 30));
}

using testsupport::GameTest;

TEST_F(GameTest, DelayZeroDispatchesPendingEventsAndEndsOnceTheClockMoved)
{
    start();
    bool ran = false;
    platform::Millis returnedAt = -1;
    app.at(100, [&] {
        app.at(100, [&] { ran = true; });  // pending when the delay starts
        form->delay(0);
        returnedAt = app.now();
    });
    runTo(200);
    EXPECT_TRUE(ran);
    EXPECT_EQ(returnedAt, 101);
}

TEST_F(GameTest, DelayEndsOnlyAfterItsDeadlineAndTimersTickInside)
{
    start();
    platform::Millis returnedAt = -1;
    int ticks = 0;
    int ticksInside = 0;
    form->Timer2->onTimer = [&] { ++ticks; };
    app.at(0, [&] {
        form->Timer2->setEnabled(true);
        form->delay(1000);
        returnedAt = app.now();
        ticksInside = ticks;
        form->Timer2->setEnabled(false);
    });
    runTo(5000);
    EXPECT_EQ(returnedAt, 1001);
    EXPECT_EQ(ticksInside, 50);  // 20, 40, ..., 1000
}

// Every backend schedules its timers by nextTick: the boundary is a tick
// that comes exactly one interval late, which fires once and is followed an
// interval later, not at once.
TEST(TimerRule, ALateTickFiresOnceAndTheNextComesAnIntervalLater)
{
    struct Case {
        platform::Millis due;
        int interval;
        platform::Millis now;
        platform::Millis next;
    };
    for (const Case& c : {
             Case{100, 50, 100, 150},  // on time
             Case{100, 50, 149, 150},  // late, the next still ahead
             Case{100, 50, 150, 200},  // exactly one interval late
             Case{100, 50, 151, 201},  // more than an interval late
             Case{100, 50, 400, 450},  // many intervals late: one tick
         }) {
        EXPECT_EQ(platform::nextTick(c.due, c.interval, c.now), c.next)
            << "due " << c.due << ", interval " << c.interval << ", now " << c.now;
    }
}

// The same boundary through a backend: the timer's own handler waits until
// its next tick is exactly one interval overdue.
TEST_F(GameTest, ATickOneIntervalLateIsFollowedAnIntervalLaterNotAtOnce)
{
    start();
    std::vector<platform::Millis> ticks;
    form->Timer3->onTimer = [&] {
        ticks.push_back(app.now());
        if (ticks.size() == 1)
            form->delay(99);  // from 50 until 150: the tick due at 100 waits
    };
    app.at(0, [&] { form->Timer3->setEnabled(true); });
    app.at(260, [&] { form->Timer3->setEnabled(false); });
    runTo(400);
    EXPECT_EQ(ticks, (std::vector<platform::Millis>{50, 150, 200, 250}));
}

TEST_F(GameTest, EnablingARunningTimerKeepsItsSchedule)
{
    start();
    std::vector<platform::Millis> ticks;
    form->Timer3->onTimer = [&] { ticks.push_back(app.now()); };
    app.at(0, [&] { form->Timer3->setEnabled(true); });
    app.at(30, [&] { form->Timer3->setEnabled(true); });
    app.at(120, [&] { form->Timer3->setEnabled(false); });
    runTo(400);
    EXPECT_EQ(ticks, (std::vector<platform::Millis>{50, 100}));
}

TEST_F(GameTest, CloseDuringAWaitUnwindsWithoutDrawingAndSilencesFirst)
{
    start();
    bool returned = false;
    platform::Millis returnedAt = -1;
    app.at(0, [&] {
        form->son1();
        form->delay(5000);
        returned = true;
        returnedAt = app.now();
        form->ptset(12345);  // the routine goes on, but the surfaces are gone
    });
    app.closeAt(300);
    runTo(10000);
    EXPECT_TRUE(returned);
    EXPECT_TRUE(form->closed());
    EXPECT_TRUE(app.terminated());
    EXPECT_TRUE(app.headlessSound().isShutDown());
    EXPECT_EQ(form->screen.width(), 0);
    EXPECT_EQ(returnedAt, 300);  // the wait did not sit out its deadline
}

// The rule every backend asks before a menu command goes through: the entry
// and every entry above it are enabled.
TEST(MenuChain, AnEntryTakesCommandsOnlyWhenItAndEveryEntryAboveItAreEnabled)
{
    const struct {
        bool title, dropDown, entry, expected;
    } cases[] = {
        {true, true, true, true},   {false, true, true, false},   {true, false, true, false},
        {true, true, false, false}, {false, false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "title " << c.title << ", drop-down " << c.dropDown << ", entry "
                                        << c.entry);
        platform::headless::HeadlessApplication app;
        platform::Form& form = app.mainForm();
        platform::MenuItem& title = form.addMenuItem(nullptr, "title");
        platform::MenuItem& dropDown = form.addMenuItem(&title, "drop-down");
        platform::MenuItem& entry = form.addMenuItem(&dropDown, "entry");
        title.setEnabled(c.title);
        dropDown.setEnabled(c.dropDown);
        entry.setEnabled(c.entry);
        EXPECT_EQ(platform::chainEnabled(entry), c.expected);
        EXPECT_EQ(platform::chainEnabled(title), c.title) << "a title has nothing above it";
        int commands = 0;
        entry.onClick = [&] { ++commands; };
        app.menuAt(10, entry);
        app.runUntil(20);
        EXPECT_EQ(commands, c.expected ? 1 : 0) << "the headless backend obeys the rule";
    }
}

TEST_F(GameTest, DisabledWindowTakesNoInputAndRefusesClose)
{
    start();
    window().setEnabled(false);
    app.clickAt(10, *form->BitBtn1);
    app.menuAt(10, *form->N20);
    app.pressAt(10, 100, 100);
    app.closeAt(10);
    runTo(20);
    EXPECT_EQ(app.droppedInputs(), 4);
    EXPECT_FALSE(app.terminated());
    EXPECT_FALSE(form->Timer1->enabled());
    window().setEnabled(true);
    window().setBorderIcons(platform::biMinimize);
    app.closeAt(30);
    runTo(40);
    EXPECT_FALSE(app.terminated());
    window().setBorderIcons(platform::biMinimize | platform::biSystemMenu);
    app.closeAt(50);
    runTo(60);
    EXPECT_TRUE(app.terminated());
}

}  // namespace
