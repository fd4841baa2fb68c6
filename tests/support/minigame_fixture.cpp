/*
 * Drives one minigame from entry to the return to the hammer board and says what the screen should
 * show on the way. strikeInto queues a scripted deal and two clicks, and runToEndOfTurn then
 * advances the clock until the turn is over; enterPractice calls the menu handler directly
 * instead. stageOf builds the expected pictures from the form's own bitmaps, so the checks compare
 * whole surfaces pixel by pixel.
 */
#include "tests/support/minigame_fixture.h"

namespace testsupport {

namespace {

constexpr platform::Millis kStart = 100;  // click on the start button
// The hit before the first meter tick: full power, slot 1.
constexpr platform::Millis kStrike = kStart + picotam::kSpinLength + 10;
constexpr platform::Millis kLimit = 600000;
using picotam::kBoardHeight;
using picotam::kBoardWidth;

// Right and Bottom are exclusive: a Rect from 269 to 281 covers 12 columns, 269 to 280.
bool inside(const platform::Rect& r, int x, int y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

}  // namespace

bool sameBut(const platform::Surface& a, const platform::Surface& b, std::initializer_list<platform::Rect> skip)
{
    for (int y = 0; y < kBoardHeight; ++y)
        for (int x = 0; x < kBoardWidth; ++x) {
            bool skipped = false;
            // With an empty skip list every board pixel must match.
            for (const platform::Rect& r : skip)
                skipped = skipped || inside(r, x, y);
            if (!skipped && a.pixel(x, y) != b.pixel(x, y))
                return false;
        }
    return true;
}

void MinigameTest::enterPractice(int n)
{
    using picotam::TForm1;
    // Entry n - 1 belongs to minigame n, so the order here is the numbering; the range check below
    // has to come before the lookup.
    static constexpr void (TForm1::*kMenuItems[])() = {&TForm1::N2Click, &TForm1::N3Click, &TForm1::N4Click,
                                                       &TForm1::N5Click, &TForm1::N6Click, &TForm1::N7Click};
    ASSERT_TRUE(n >= 1 && n <= picotam::kMiniGames);
    (form.get()->*kMenuItems[n - 1])();
}

platform::Surface MinigameTest::stageOf(int n, int card) const
{
    switch (n) {
    case 1: return boardFrom(form->borg1);
    case 2: return boardFrom(form->borg2);
    case 3: return boardFrom(form->borg3);
    case 4: {  // seven planes wait on the runway
        platform::Surface s = boardFrom(form->borg4);
        for (int k = 0; k < picotam::kLanes; ++k)
            s = plane::with(*form, s, plane::kPlaneTile, plane::laneLeft(k), picotam::kRunwayTop);
        return s;
    }
    case 5: {
        platform::Surface s = boardFrom(form->borg5);
        platform::blit(s, cards::kFirstCard, form->borg5, cards::card(card));
        return s;
    }
    case 6: {
        // This stage is the board-sized part of borg1 that begins at x = 320, and the die laid
        // over it comes from a different bitmap, borg3.
        platform::Surface s = boardFrom(form->borg1, 320);
        platform::blit(s, dice::kDie, form->borg3, dice::diePicture(0));
        return s;
    }
    default: ADD_FAILURE() << "no minigame " << n; return {};
    }
}

void MinigameTest::strikeInto(int face)
{
    // Fills the deal to six different faces with the wanted one first: face 3 gives 3, 0, 1, 2, 4,
    // 5, and face 6 gives 6, 0, 1, 2, 3, 4.
    std::vector<int> deal{face};
    for (int f = 0; f <= 6 && deal.size() < 6; ++f)
        if (f != face)
            deal.push_back(f);
    app.scriptRandom(picotam::DrawDeal, deal);
    app.clickAt(kStart, *form->BitBtn1);
    app.clickAt(kStrike, *form->BitBtn2);
}

void MinigameTest::runToEndOfTurn()
{
    // The limit makes a turn that never ends fail the test instead of hanging it.
    ASSERT_TRUE(app.runUntil([&] { return form->dat[9] == 1; }, kLimit));
}

void MinigameTest::expectBackAtHammer()
{
    using platform::Rect;
    EXPECT_EQ(form->mode, 1);
    EXPECT_EQ(window().borderIcons(), platform::biSystemMenu | platform::biMinimize);
    EXPECT_TRUE(window().enabled());
    // The score is left out and not compared here; the two hit digits are left out too, but the
    // next two checks match them against the first two 12-pixel cells of seg.
    EXPECT_TRUE(sameBut(form->screen, form->borg0, {kScorePlace, kHitPlace})) << "the clean board";
    EXPECT_TRUE(holds(form->screen, Rect{269, 61, 281, 81}, form->seg, Rect{0, 0, 12, 20}));
    EXPECT_TRUE(holds(form->screen, Rect{283, 61, 295, 81}, form->seg, Rect{12, 0, 24, 20}));
    EXPECT_TRUE(shown() == form->screen);
    EXPECT_TRUE(form->Timer1->enabled() && form->Timer2->enabled()) << "the next spin runs";
    EXPECT_EQ(lastSound(), sound(picotam::Sound::Spin));
    EXPECT_TRUE(form->BitBtn2->enabled());
    EXPECT_FALSE(form->BitBtn2->visible());
}

const std::uint8_t* MinigameTest::lastSound()
{
    const auto& c = app.headlessSound().current();
    return c ? c->image : nullptr;
}

std::size_t MinigameTest::requestCount() { return app.headlessSound().requests().size(); }

std::vector<platform::Millis> MinigameTest::requestTimes(picotam::Sound s, std::size_t from, bool stops)
{
    using platform::headless::HeadlessSound;
    std::vector<platform::Millis> at;
    const auto& requests = app.headlessSound().requests();
    // A caller can take requestCount() before an action and pass it as from, so that earlier
    // requests are not counted.
    for (std::size_t i = from; i < requests.size(); ++i)
        if ((requests[i].kind == HeadlessSound::Kind::Stop) == stops && requests[i].image == sound(s))
            at.push_back(requests[i].at);
    return at;
}

int MinigameTest::ticks(platform::Timer* timer)
{
    // The cast is unchecked, so the timer must be one made by the headless backend.
    return static_cast<platform::headless::HeadlessTimer*>(timer)->ticks();
}

platform::Millis MinigameTest::pressNow(int x, int y)
{
    const platform::Millis t = app.now() + 10;
    app.pressAt(t, x, y);
    app.runUntil(t);
    return t;
}

platform::Surface MinigameTest::boardFrom(const platform::Surface& picture, int left)
{
    platform::Surface s(kBoardWidth, kBoardHeight);
    platform::blit(s, platform::Rect{0, 0, kBoardWidth, kBoardHeight}, picture,
                   platform::Rect{left, 0, left + kBoardWidth, kBoardHeight});
    return s;
}

}  // namespace testsupport
