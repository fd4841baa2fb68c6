// The score and hit-count displays and the slot column.
#include "tests/support/game_fixture.h"

#include "media/board.h"

namespace {

using platform::Rect;
using testsupport::GameTest;

// Left edges of the digits. A glyph is 12 pixels wide and the places are 14 apart, which leaves a
// gap of two.
const std::vector<int> kScorePlaces{119, 133, 147, 161, 175, 189};
const std::vector<int> kHitPlaces{269, 283};

TEST_F(GameTest, ScoreShowsSixDigitsClampedWithNegativesInTheBottomRow)
{
    start();
    // The sign shows in the glyph row alone: -40 gives negative glyphs for its leading zeros too.
    // Values past six digits stop at 999999 or -999999. The lowest int has no positive counterpart
    // in an int, so it must be clamped before its sign is removed.
    const struct {
        int value;
        std::vector<int> shown;  // +10: a bottom-row (negative) glyph
    } cases[] = {
        {200, {0, 0, 0, 2, 0, 0}},
        {0, {0, 0, 0, 0, 0, 0}},
        {-40, {10, 10, 10, 10, 14, 10}},
        {999999, {9, 9, 9, 9, 9, 9}},
        {1234567, {9, 9, 9, 9, 9, 9}},
        {-999999, {19, 19, 19, 19, 19, 19}},
        {-1234567, {19, 19, 19, 19, 19, 19}},
        {-2147483647 - 1, {19, 19, 19, 19, 19, 19}},
        {2147483647, {9, 9, 9, 9, 9, 9}},
        {907150, {9, 0, 7, 1, 5, 0}},
    };
    for (const auto& c : cases) {
        const int presents = window().presentCount();
        form->ptset(c.value);
        EXPECT_EQ(window().presentCount(), presents + 1);
        EXPECT_EQ(testsupport::digitsAt(shown(), form->seg, kScorePlaces, 11), c.shown) << c.value;
    }
}

TEST_F(GameTest, HitCountShowsTwoDigitsClamped)
{
    start();
    // The same rules with two digits: -5 becomes 10 and 15, and -100 stops at -99.
    const struct {
        int value;
        std::vector<int> shown;
    } cases[] = {{7, {0, 7}},    {0, {0, 0}},      {100, {9, 9}}, {12345, {9, 9}},
                 {-5, {10, 15}}, {-100, {19, 19}}, {42, {4, 2}}};
    for (const auto& c : cases) {
        form->ktset(c.value);
        EXPECT_EQ(testsupport::digitsAt(shown(), form->seg, kHitPlaces, 61), c.shown) << c.value;
    }
}

TEST_F(GameTest, DisplaysTouchOnlyTheirOwnGlyphPlaces)
{
    start();
    const platform::Surface before = form->screen;
    form->ptset(-123456);
    form->ktset(-98);
    // Everything but the eight glyph places is as it was, gaps included.
    platform::Surface expected = before;
    // Copies the new digits into the old picture, so that any difference left lies outside the
    // glyph places.
    for (int x : kScorePlaces)
        platform::blit(expected, Rect{x, 11, x + 12, 31}, form->screen, Rect{x, 11, x + 12, 31});
    for (int x : kHitPlaces)
        platform::blit(expected, Rect{x, 61, x + 12, 81}, form->screen, Rect{x, 61, x + 12, 81});
    EXPECT_EQ(expected, form->screen);
    // Guards against an empty pass: if nothing had been drawn, the comparison above would hold
    // too.
    EXPECT_FALSE(testsupport::sameRegion(before, form->screen, Rect{119, 11, 131, 31}));
}

TEST_F(GameTest, SlotColumnDrawsOnlyTheSixSlotsWithoutPresenting)
{
    start();
    // Entry 0 is not a slot. Slots 1 to 6 hold faces 6 down to 1, so slot i must show face 7 - i.
    form->dat = {0, 6, 5, 4, 3, 2, 1, 0, 1, 0};
    const platform::Surface before = form->screen;
    const int presents = window().presentCount();
    // Draws into form->screen and leaves presenting to its caller.
    form->s0phari();
    EXPECT_EQ(window().presentCount(), presents);
    platform::Surface expected = before;
    for (int i = 1; i <= 6; ++i) {
        EXPECT_TRUE(testsupport::holds(form->screen, picotam::slotRect(i), form->borg00, picotam::plainFace(7 - i)));
        platform::blit(expected, picotam::slotRect(i), form->screen, picotam::slotRect(i));
    }
    EXPECT_EQ(expected, form->screen);
}

}  // namespace
