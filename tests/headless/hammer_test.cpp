// The hammer game: deal, spin, power meter, strike, puck flight, landing and
// the end of the turn, driven the way a player drives it.
#include "tests/support/game_fixture.h"

#include <array>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "minigames/high_low.h"

namespace {

using picotam::kDatHits;
using picotam::kDatMeter;
using picotam::kLandingPause;
using picotam::kMeterFrames;
using picotam::kMeterStep;
using picotam::kMissCost;
using picotam::kPuckHold;
using picotam::kSlots;
using picotam::kSpinFlicker;
using picotam::kSpinLength;
using picotam::kStartScore;
using platform::Millis;
using platform::Rect;
using platform::headless::HeadlessSound;
using platform::headless::HeadlessTimer;
using testsupport::holds;
using testsupport::sameRegion;

// Board places, written out here so that the game's own tables are checked.
Rect slotRect(int i) { return {27, 40 * i + 14, 187, 40 * i + 54}; }
// Source places in form->borg00. Plain faces fill the left column and lit ones the right, starting
// at y 40: face 0 is at 40 to 80 and face 6 at 280 to 320. The strip above them holds the meter
// frames and the puck.
Rect plainFace(int f) { return {0, 40 * f + 40, 160, 40 * f + 80}; }
Rect litFace(int f) { return {160, 40 * f + 40, 320, 40 * f + 80}; }
// Frames count from 1, like the power: frame 1 starts at x 0 and frame 6 at x 200.
Rect meterFrame(int k) { return {40 * k - 40, 0, 40 * k, 40}; }
// The puck moves in a column of its own, x 193 to 233, to the right of the slots, which end at x
// 187. Only its top changes.
Rect puckCell(int y) { return {193, y, 233, y + 40}; }
// kMeter is a place on the board, while kPuck is where the puck's picture lies in form->borg00.
const Rect kMeter{260, 237, 300, 277};
const Rect kPuck{280, 0, 320, 40};
const Rect kHitsWindow{269, 61, 295, 81};
const Rect kStageStrip{0, 40, 320, 60};  // no high-low picture lies here

using testsupport::digitsAt;
using testsupport::digitsOf;
using testsupport::glyph;
using testsupport::hitsShown;
using testsupport::scoreShown;

// What the miss rule's failures say.
std::string missRule() { return "a miss costs kMissCost (" + std::to_string(kMissCost) + ")"; }

// Returns the faces that are in none of the slots 1 to 6. With seven faces and six slots, exactly
// one missing face means that no face was dealt twice; each repeat adds another missing one.
std::vector<int> distinctFacesMissing(const std::array<std::int32_t, 10>& dat)
{
    std::set<int> faces(dat.begin() + 1, dat.begin() + 7);
    std::vector<int> missing;
    for (int f = 0; f < picotam::kFaces; ++f)
        if (!faces.count(f))
            missing.push_back(f);
    return missing;
}

// Fixture for whole turns. Tests first queue inputs and checks at absolute times with clickAt and
// at; these happen when runToMeter, finishTurn or runTo moves the clock, so a check has to be
// queued before the call that passes its time.
class HammerTest : public testsupport::GameTest {
protected:
    // The start click and the end of the spin it sets off. kSpinStop holds for the first turn
    // only; later turns take their time from runToMeter.
    static constexpr Millis kStart = 100;
    static constexpr Millis kSpinStop = kStart + kSpinLength;
    // The puck's five steps and the landing's pause are over by then.
    static constexpr Millis kLanded = 5 * kPuckHold + kLandingPause / 2 + 50;

    // A fatal failure inside start() would return from start() alone. The wrapper ends SetUp as
    // well, so the test body does not run on a half-made game.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }

    // A column with the miss face in slot s and mini-game faces elsewhere.
    static std::vector<int> missAt(int s)
    {
        // Slots count from 1 and the deal from 0. missAt(4) gives 1, 2, 3, 0, 5, 6: face 4 is the
        // one left out.
        std::vector<int> deal{1, 2, 3, 4, 5, 6};
        static_assert(kSlots == 6);
        deal[std::size_t(s - 1)] = 0;
        return deal;
    }
    // The first turn: the deal is scripted and the start button clicked.
    void startGame(std::vector<int> deal)
    {
        // The deal must be queued before the click is handled, as the click draws it.
        app.scriptRandom(picotam::DrawDeal, std::move(deal));
        app.clickAt(kStart, *form->BitBtn1);
    }
    // Runs until the spin has stopped and the meter runs; returns that time.
    Millis runToMeter()
    {
        // The limit makes a meter that does not start a failure instead of an endless run. ASSERT
        // cannot be used here because the function returns a value.
        EXPECT_TRUE(app.runUntil([&] { return form->Timer3->enabled(); }, app.now() + 5000));
        return app.now();
    }
    // Meter frame L is the last one drawn between these two ticks.
    static Millis whileFrameShown(Millis spinStop, int L) { return spinStop + kMeterStep * L + kMeterStep / 2; }
    // Runs until the strike's turn is over and the next spin has started.
    void finishTurn()
    {
        // Timer1 runs during a spin and is off from its stop until the next one. Call this after
        // runToMeter; during a spin it would return at once.
        EXPECT_TRUE(app.runUntil([&] { return form->Timer1->enabled(); }, app.now() + 60000));
    }
    // The clean board with the score and the hit count, as the end of a turn shows it.
    platform::Surface cleanBoard(int score, int hits) const
    {
        // Built from the bare board, so a comparison with it also proves that the puck, the meter
        // and the slot faces are gone. The digits come from the absolute score; the sign only
        // picks the glyph row.
        platform::Surface board = form->borg0;
        const auto score6 = digitsOf(score < 0 ? -score : score, 6, false);
        for (int i = 0; i < 6; ++i)
            platform::blit(board, Rect{119 + 14 * i, 11, 131 + 14 * i, 31}, form->seg,
                           glyph(score6[std::size_t(i)], score < 0));
        const auto hits2 = digitsOf(hits, 2, false);
        for (int i = 0; i < 2; ++i)
            platform::blit(board, Rect{269 + 14 * i, 61, 281 + 14 * i, 81}, form->seg,
                           glyph(hits2[std::size_t(i)], false));
        return board;
    }
    // The headless platform's timers count their ticks, which the base class does not offer here.
    // The cast is unchecked and relies on the tests running on that platform.
    HeadlessTimer& timer(platform::Timer* t) { return static_cast<HeadlessTimer&>(*t); }
};

// --- the puck ------------------------------------------------------------------

struct Flight {
    const char* name;
    Millis afterSpinStop;  // when the hit button is clicked
    // 1 to kMeterFrames, and also how high the puck goes: power p reaches slot kSlots + 1 - p.
    int power;             // the meter frame it strikes with
    std::array<int, 5> tops;
    // The top of the slot that was hit. Power 3 hits slot 4, whose top is 40 * 4 + 14 = 174.
    int restTop;
};

// Found by the test framework through the argument's type; without it a failing case would be
// shown as raw bytes.
void PrintTo(const Flight& f, std::ostream* os)
{
    *os << f.name << " {click " << f.afterSpinStop << " ms after the spin stops, power " << f.power << ", tops";
    for (const int top : f.tops)
        *os << " " << top;
    *os << ", rest " << f.restTop << "}";
}

class PuckFlight : public HammerTest, public ::testing::WithParamInterface<Flight> { };

TEST_P(PuckFlight, ClimbsInFiveStepsThenRestsLevelWithTheLitSlot)
{
    const Flight& c = GetParam();
    // Slot 1 is at the top, so the strongest strike gets the lowest number: power 6 gives slot 1
    // and power 1 gives slot 6.
    const int slot = kSlots + 1 - c.power;
    form->dat[kDatMeter] = 4;  // left over from an earlier turn: the spin stop resets it
    startGame(missAt(slot));
    const Millis stop = runToMeter();
    // Fatal, since the strike and all the checks are timed from here.
    ASSERT_EQ(stop, kSpinStop);
    const Millis strike = stop + c.afterSpinStop;
    app.clickAt(strike, *form->BitBtn2);
    // Looks at the screen in the middle of each hold, well away from the moments when the puck
    // moves. The lambda copies i because it runs long after the loop has ended.
    for (int i = 0; i < 5; ++i)
        app.at(strike + kPuckHold * i + kPuckHold / 2, [&, i] {
            EXPECT_TRUE(holds(shown(), puckCell(c.tops[std::size_t(i)]), form->borg00, kPuck))
                << "step " << i + 1 << " should show the puck with top " << c.tops[std::size_t(i)];
        });
    // By now the puck has settled, and the landing pause still keeps the picture on the screen.
    app.at(strike + kLanded, [&] {
        EXPECT_EQ(form->dat[kDatMeter], c.power);
        EXPECT_TRUE(holds(shown(), puckCell(c.restTop), form->borg00, kPuck)) << "puck at rest";
        // The column has the miss face in the slot being aimed at, so that slot must show lit face
        // 0 and the other five their dealt faces.
        for (int i = 1; i <= kSlots; ++i)
            EXPECT_TRUE(holds(shown(), slotRect(i), form->borg00, i == slot ? litFace(0) : plainFace(form->dat[i])))
                << "slot " << i << (i == slot ? " should be lit" : " should be plain");
        // A click before the first tick strikes with full power although no frame has been drawn,
        // so the meter's place must still show the bare board.
        if (c.afterSpinStop < kMeterStep)
            EXPECT_TRUE(sameRegion(shown(), form->borg0, kMeter)) << "no meter frame drawn yet this turn";
        else
            EXPECT_TRUE(holds(shown(), kMeter, form->borg00, meterFrame(c.power))) << "meter frozen";
    });
    finishTurn();
    EXPECT_EQ(form->dat[kDatHits], 1) << "one strike";
}

// Clicks fall midway between meter ticks 50 ms apart: 175 ms comes after the third tick, so power
// 3, and 375 ms after the seventh, which is frame 1 again. The climb slows down: power 3 rises by
// 42, 28, 14 and 14, overshoots to 154 and drops back to 174. Power 6 drops by 9 instead of 20.
INSTANTIATE_TEST_SUITE_P(EveryPower, PuckFlight,
                         ::testing::Values(Flight{"Frame1", 75, 1, {276, 258, 246, 240, 234}, 254},
                                           Flight{"Frame2", 125, 2, {264, 234, 214, 204, 194}, 214},
                                           Flight{"Frame3", 175, 3, {252, 210, 182, 168, 154}, 174},
                                           Flight{"Frame4", 225, 4, {240, 186, 150, 132, 114}, 134},
                                           Flight{"Frame5", 275, 5, {228, 162, 118, 96, 74}, 94},
                                           Flight{"Frame6", 325, 6, {220, 145, 95, 70, 45}, 54},
                                           Flight{"Frame1SecondCycle", 375, 1, {276, 258, 246, 240, 234}, 254},
                                           Flight{
                                               "BeforeTheFirstMeterTickFullPower", 25, 6, {220, 145, 95, 70, 45}, 54}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the turn's schedule ------------------------------------------------------

TEST_F(HammerTest, SpinFlickersStopsThenTheMeterCycles)
{
    // Face 4 is left out. The six faces are in no regular order, so a slot drawn from the wrong
    // entry would show.
    const std::vector<int> deal{2, 6, 0, 5, 1, 3};
    // Twelve draws make two flicker frames of six slots: first all face 6, then all face 0.
    // Neither can be mistaken for the deal.
    app.scriptRandom(picotam::DrawFlicker, {6, 6, 6, 6, 6, 6, 0, 0, 0, 0, 0, 0});
    startGame(deal);
    app.at(kStart + 1, [&] {
        EXPECT_FALSE(form->BitBtn1->visible());
        EXPECT_FALSE(form->BitBtn1->enabled());
        EXPECT_EQ(form->BitBtn1->top(), picotam::kStartParkedTop);
        EXPECT_FALSE(form->BitBtn2->visible());
    });
    // Looks 5 ms after each of the first two flickers.
    for (int k = 0; k < 2; ++k)
        app.at(kStart + kSpinFlicker * (k + 1) + 5, [&, k] {
            for (int i = 1; i <= kSlots; ++i)
                EXPECT_TRUE(holds(shown(), slotRect(i), form->borg00, plainFace(k == 0 ? 6 : 0)))
                    << "flicker frame " << k + 1 << " slot " << i;
        });
    // One millisecond before the stop the spin timer has not ticked yet, so the single tick seen
    // below is the one that ends the spin.
    app.at(kSpinStop - 1, [&] {
        EXPECT_TRUE(form->Timer1->enabled());
        EXPECT_EQ(timer(form->Timer1).ticks(), 0);
        EXPECT_FALSE(form->Timer3->enabled());
    });
    app.at(kSpinStop + 10, [&] {
        EXPECT_EQ(timer(form->Timer1).ticks(), 1);
        EXPECT_FALSE(form->Timer1->enabled());
        EXPECT_FALSE(form->Timer2->enabled());
        EXPECT_TRUE(form->Timer3->enabled());
        // Flicker faces are drawn but not stored. If they went into dat, the strike would be
        // judged by the last flicker instead of the deal.
        for (int i = 1; i <= kSlots; ++i) {
            EXPECT_EQ(form->dat[i], deal[std::size_t(i - 1)]) << "the flicker leaves the deal alone";
            EXPECT_TRUE(holds(shown(), slotRect(i), form->borg00, plainFace(deal[std::size_t(i - 1)]))) << "slot " << i;
        }
        EXPECT_TRUE(sameRegion(shown(), form->borg0, kMeter));
        EXPECT_TRUE(form->BitBtn2->visible());
        EXPECT_TRUE(form->BitBtn2->enabled());
        EXPECT_EQ(form->BitBtn2->top(), picotam::kButtonInPlayTop);
        EXPECT_TRUE(form->BitBtn1->visible()) << "shown again, but parked and disabled";
        EXPECT_FALSE(form->BitBtn1->enabled());
        EXPECT_EQ(form->BitBtn1->top(), picotam::kStartParkedTop);
    });
    // Two cycles, to see the meter wrap: tick 6 shows frame 6 and tick 7 shows frame 1, as (7 - 1)
    // % 6 + 1.
    constexpr int kMeterTicks = 2 * kMeterFrames;  // two cycles
    for (int k = 1; k <= kMeterTicks; ++k)
        app.at(kSpinStop + kMeterStep * k + kMeterStep / 2, [&, k] {
            EXPECT_TRUE(holds(shown(), kMeter, form->borg00, meterFrame((k - 1) % kMeterFrames + 1))) << "tick " << k;
        });
    const Millis meterEnd = kSpinStop + kMeterStep * kMeterTicks;
    runTo(meterEnd);

    // Sorts the recorded presents into spin and meter. Presents at exactly kStart and kSpinStop
    // belong to the click and to the stop, so both bounds leave them out.
    std::vector<Millis> flicker, meter;
    for (const auto& p : window().presents()) {
        if (p.at > kStart && p.at < kSpinStop)
            flicker.push_back(p.at);
        if (p.at > kSpinStop && p.at <= meterEnd)
            meter.push_back(p.at);
    }
    // The times that must occur. Comparing whole lists catches a present too many as well as one
    // that is late or absent.
    std::vector<Millis> everyFlicker, everyMeterStep;
    for (Millis t = kStart + kSpinFlicker; t < kSpinStop; t += kSpinFlicker)
        everyFlicker.push_back(t);
    for (Millis t = kSpinStop + kMeterStep; t <= meterEnd; t += kMeterStep)
        everyMeterStep.push_back(t);
    EXPECT_EQ(flicker, everyFlicker) << "a flicker every kSpinFlicker (" << kSpinFlicker << ") ms";
    EXPECT_EQ(meter, everyMeterStep) << "a meter frame every kMeterStep (" << kMeterStep << ") ms";
    EXPECT_EQ(timer(form->Timer1).ticks(), 1);
}

TEST_F(HammerTest, SoundsOfAMissTurnInOrder)
{
    using Kind = HeadlessSound::Kind;
    // Power 3 hits slot 4, where the miss face is.
    startGame(missAt(4));
    const Millis strike = whileFrameShown(runToMeter(), 3);
    app.clickAt(strike, *form->BitBtn2);
    finishTurn();

    const auto& r = app.headlessSound().requests();
    // The last entry already belongs to the next turn: finishTurn returns when that spin starts.
    const std::vector<std::pair<Kind, picotam::Sound>> expected{
        {Kind::Loop, picotam::Sound::Spin},  {Kind::Stop, picotam::Sound::Spin},   {Kind::Loop, picotam::Sound::Meter},
        {Kind::Stop, picotam::Sound::Meter}, {Kind::Once, picotam::Sound::Strike}, {Kind::Once, picotam::Sound::Lose},
        {Kind::Loop, picotam::Sound::Spin},
    };
    // Fatal, because the loop and the times below index both lists.
    ASSERT_EQ(r.size(), expected.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].kind, expected[i].first) << "request " << i;
        EXPECT_EQ(r[i].image, sound(expected[i].second)) << "request " << i;
    }
    EXPECT_EQ(r[0].at, kStart);
    // The spin sound stops and the meter sound starts in the same millisecond, so their order
    // shows only in the list. The same goes for the meter's stop and the strike.
    EXPECT_EQ(r[1].at, kSpinStop);
    EXPECT_EQ(r[2].at, kSpinStop);
    EXPECT_EQ(r[3].at, strike);
    EXPECT_EQ(r[4].at, strike);
    // Lower bounds only, because the waits may run slightly over.
    EXPECT_GE(r[5].at, strike + 5 * kPuckHold) << "the landing sound waits for the five puck holds of kPuckHold";
    EXPECT_GE(r[6].at, r[5].at + kLandingPause) << "the next spin waits for kLandingPause";
}

// --- the deal ---------------------------------------------------------------------

TEST_F(HammerTest, DealDrawsAgainUntilTheFaceIsNew)
{
    // Ten draws for six slots. The second 3, the later 3 and 0, and the second 1 are already in
    // the column and are thrown away, which leaves 3, 0, 1, 2, 4, 5.
    app.scriptRandom(picotam::DrawDeal, {3, 3, 0, 3, 0, 1, 2, 4, 1, 5});
    form->s0kaiten();
    EXPECT_EQ((std::vector<int>(form->dat.begin() + 1, form->dat.begin() + 7)), (std::vector<int>{3, 0, 1, 2, 4, 5}));
}

TEST_F(HammerTest, DealIsSixDistinctFacesAndLeavesOutTheMissOneTimeInSeven)
{
    // Nothing is scripted here, so the real draws are measured. With 10000 deals a share of 1/7
    // strays by about 0.0035, so the limit of 0.02 is more than five times that.
    constexpr int kDeals = 10000;
    int withoutMiss = 0;
    std::array<int, 7> topFace{};
    for (int n = 0; n < kDeals; ++n) {
        form->s0kaiten();
        const auto missing = distinctFacesMissing(form->dat);
        ASSERT_EQ(missing.size(), 1u) << "deal " << n << " repeats a face";
        for (int i = 1; i <= 6; ++i)
            ASSERT_TRUE(form->dat[i] >= 0 && form->dat[i] <= 6);
        // Adds one when the face left out is face 0, the miss.
        withoutMiss += missing[0] == 0;
        ++topFace[std::size_t(form->dat[1])];
    }
    EXPECT_NEAR(double(withoutMiss) / kDeals, 1.0 / 7, 0.02);
    for (int f = 0; f <= 6; ++f)
        EXPECT_NEAR(double(topFace[std::size_t(f)]) / kDeals, 1.0 / 7, 0.02) << "face " << f << " in slot 1";
}

// --- misses and the score -----------------------------------------------------------

TEST_F(HammerTest, MissesCostTheirPointsBelowZeroAndShowInTheNegativeDigits)
{
    // Pins the value itself, since the other checks are written in terms of kMissCost and would
    // follow any change to it.
    EXPECT_EQ(kMissCost, 50) << "a miss costs 50 points";
    // A score short of one miss's cost: the first miss takes it below zero.
    const int before = kMissCost - 20;
    // With a cost of 50 the score goes from 30 to -20 and then to -70: one miss crosses zero and
    // the next starts below it.
    const int afterOne = before - kMissCost;
    const int afterTwo = afterOne - kMissCost;
    form->point = before;
    startGame(missAt(6));
    // Goes in after startGame, which queues the first deal; the other way round the two would swap
    // turns.
    app.scriptRandom(picotam::DrawDeal, missAt(6));  // the second turn's deal
    Millis strike = whileFrameShown(runToMeter(), 1);
    app.clickAt(strike, *form->BitBtn2);
    app.at(strike + kLanded, [&] {
        EXPECT_EQ(form->point, afterOne) << missRule() << ", from " << before;
        // digitsOf gets the positive 20, and its last argument asks for the negative glyphs.
        EXPECT_EQ(scoreShown(shown(), form->seg), digitsOf(-afterOne, 6, true)) << "shown at once, during the pause";
    });
    finishTurn();
    // finishTurn stops as the next spin starts, before its first flicker, so the slots are still
    // bare.
    EXPECT_TRUE(shown() == cleanBoard(afterOne, 1)) << "clean board, score " << afterOne << ", one hit";

    strike = whileFrameShown(runToMeter(), 1);
    app.clickAt(strike, *form->BitBtn2);
    finishTurn();
    EXPECT_EQ(form->point, afterTwo) << missRule() << ", from " << afterOne;
    EXPECT_TRUE(shown() == cleanBoard(afterTwo, 2)) << "clean board, score " << afterTwo << ", two hits";
}

TEST_F(HammerTest, ScoreResetDuringTheMissPauseLeavesTheStartScore)
{
    startGame(missAt(3));
    const Millis strike = whileFrameShown(runToMeter(), 4);
    app.clickAt(strike, *form->BitBtn2);
    // Picked from the menu while the miss pause runs. Unlike a click on the hit button, it is
    // accepted during a strike, as the zero count of dropped inputs confirms.
    app.menuAt(strike + kLanded, *form->N20);
    app.at(strike + kLanded + 100, [&] {
        EXPECT_EQ(form->point, kStartScore) << "the reset sets kStartScore";
        EXPECT_EQ(form->dat[kDatHits], 0);
        EXPECT_EQ(scoreShown(shown(), form->seg), digitsOf(kStartScore, 6, false));
        EXPECT_EQ(hitsShown(shown(), form->seg), digitsOf(0, 2, false));
    });
    finishTurn();
    EXPECT_EQ(app.droppedInputs(), 0);
    // The cost comes off at the landing. Were it taken when the pause ends, the score would finish
    // one kMissCost below kStartScore.
    EXPECT_EQ(form->point, kStartScore) << "the miss was scored before the reset, not after";
    EXPECT_TRUE(shown() == cleanBoard(kStartScore, 0)) << "clean board, the start score, no hits";
}

TEST_F(HammerTest, HitCountDisplayChangesOnlyAtTheEndOfTheTurn)
{
    startGame(missAt(1));
    app.scriptRandom(picotam::DrawDeal, missAt(2));  // the second turn's deal
    Millis strike = whileFrameShown(runToMeter(), 6);
    app.clickAt(strike, *form->BitBtn2);
    // Right after the strike, with the puck in flight, and during the pause. The count in dat is
    // already 1 while the display still shows 0.
    for (Millis after : {Millis(1), Millis(100), kLanded})
        app.at(strike + after, [&] {
            EXPECT_EQ(form->dat[kDatHits], 1);
            EXPECT_EQ(hitsShown(shown(), form->seg), digitsOf(0, 2, false)) << "during the strike";
        });
    finishTurn();
    EXPECT_EQ(hitsShown(shown(), form->seg), digitsOf(1, 2, false));

    strike = whileFrameShown(runToMeter(), 5);
    app.clickAt(strike, *form->BitBtn2);
    // On the second turn the display has to keep the 1 from the turn before until this turn is
    // over.
    app.at(strike + kLanded, [&] { EXPECT_EQ(hitsShown(shown(), form->seg), digitsOf(1, 2, false)); });
    finishTurn();
    EXPECT_EQ(form->dat[kDatHits], 2);
    EXPECT_EQ(hitsShown(shown(), form->seg), digitsOf(2, 2, false));
}

TEST_F(HammerTest, SecondClickDuringAStrikeIsDropped)
{
    startGame(missAt(4));
    const Millis strike = whileFrameShown(runToMeter(), 3);
    app.clickAt(strike, *form->BitBtn2);
    // Three inputs follow the strike, yet two are counted as dropped: the clicks on the disabled
    // button. The bare press hits the form where the button was before it was parked, and must not
    // start a strike either.
    app.clickAt(strike + 100, *form->BitBtn2);      // puck in flight
    app.clickAt(strike + kLanded, *form->BitBtn2);  // miss pause
    app.pressAt(strike + kLanded + 10, 270, 310);   // where the button stood
    // Checked a millisecond before the second click, so the button is known to be disabled when
    // that click comes.
    app.at(strike + 100 - 1, [&] {
        EXPECT_FALSE(form->BitBtn2->enabled());
        EXPECT_EQ(form->BitBtn2->top(), picotam::kHitParkedTop);
    });
    finishTurn();
    EXPECT_EQ(app.droppedInputs(), 2);
    EXPECT_EQ(form->dat[kDatHits], 1) << "one strike counted";
    EXPECT_EQ(plays(picotam::Sound::Strike), 1);
    EXPECT_EQ(plays(picotam::Sound::Lose), 1) << "one landing";
    EXPECT_EQ(form->BitBtn2->top(), picotam::kButtonInPlayTop) << "back in play for the next turn";
    EXPECT_TRUE(form->BitBtn2->enabled());
    EXPECT_FALSE(form->BitBtn2->visible()) << "hidden until the next spin stops";
}

// --- a mini-game landing --------------------------------------------------------

TEST_F(HammerTest, LandingOnAGameFacePlaysItInsideTheStrikeThenStartsTheNextSpin)
{
    using platform::biMinimize;
    using platform::biSystemMenu;
    // Power 3 lands on slot 4, which holds the high-low cards (face 5); no miss in this column.
    startGame({1, 2, 3, 5, 4, 6});
    // Sets both cards ahead: the second, 4, is above the first, 2, so the guess "higher" is right.
    app.scriptRandom(picotam::DrawCard1, {2});
    app.scriptRandom(picotam::DrawCard2, {4});
    const Millis strike = whileFrameShown(runToMeter(), 3);
    app.clickAt(strike, *form->BitBtn2);
    // The landing is shown and its sound requested, but the mode changes only after the pause, so
    // the close box is still there.
    app.at(strike + kLanded, [&] {
        EXPECT_EQ(form->mode, picotam::kHammerGame) << "the stage waits for kLandingPause";
        EXPECT_EQ(window().borderIcons(), biSystemMenu | biMinimize);
        EXPECT_TRUE(holds(shown(), slotRect(4), form->borg00, litFace(5)));
        // Fatal, because the next line reads the optional. In a lambda this leaves just the
        // lambda, and the test goes on.
        ASSERT_TRUE(app.headlessSound().current().has_value());
        EXPECT_EQ(app.headlessSound().current()->image, sound(picotam::Sound::Win));
    });
    // The stage now covers the board while the strike that opened it is still unfinished, so both
    // buttons stay hidden and neither the spin nor the meter runs.
    app.at(strike + 1500, [&] {
        EXPECT_EQ(form->mode, picotam::hammerMode(5));
        EXPECT_EQ(window().borderIcons(), biMinimize) << "no close box while the hammer's game runs";
        EXPECT_TRUE(holds(shown(), kStageStrip, form->borg5, kStageStrip));
        EXPECT_TRUE(holds(shown(), Rect{21, 72, 101, 192}, form->borg5, Rect{480, 0, 560, 120})) << "first card 2";
        EXPECT_EQ(scoreShown(shown(), form->seg), digitsOf(kStartScore, 6, false));
        EXPECT_FALSE(form->BitBtn1->visible());
        EXPECT_FALSE(form->BitBtn2->visible());
        EXPECT_FALSE(form->Timer1->enabled());
        EXPECT_FALSE(form->Timer3->enabled());
    });
    app.pressAt(strike + 2000, 160, 88, platform::MouseButton::Right);  // "higher"
    // The second card is turned, but the turn must wait until the result has been shown.
    app.at(strike + 3500, [&] {
        EXPECT_EQ(form->mode, picotam::hammerMode(5)) << "the guess is still being judged";
        EXPECT_EQ(window().borderIcons(), biMinimize);
        EXPECT_TRUE(holds(shown(), Rect{219, 72, 299, 192}, form->borg5, Rect{400, 120, 480, 240})) << "second card 4";
        EXPECT_FALSE(form->Timer1->enabled()) << "the turn has not ended";
    });
    finishTurn();
    // The turn has to outlast the pause, the wait for the guess and its judging, and not end as
    // soon as the player answers.
    EXPECT_GE(app.now(), strike + 5000);
    EXPECT_EQ(form->mode, picotam::kHammerGame);
    const int won = kStartScore + picotam::kRightGain;
    EXPECT_EQ(form->point, won) << "the right guess won kRightGain in the stage";
    EXPECT_EQ(window().borderIcons(), biSystemMenu | biMinimize);
    EXPECT_TRUE(window().enabled());
    // The stage is gone without a trace, and the hit from the strike is shown only now.
    EXPECT_TRUE(shown() == cleanBoard(won, 1)) << "clean board, the score the guess left, one hit";
    EXPECT_TRUE(form->Timer2->enabled());
    ASSERT_TRUE(app.headlessSound().current().has_value());
    EXPECT_EQ(app.headlessSound().current()->image, sound(picotam::Sound::Spin));
    EXPECT_EQ(app.headlessSound().current()->kind, HeadlessSound::Kind::Loop);
    EXPECT_FALSE(form->BitBtn2->visible());
    // The guess was taken although the strike was still being handled, when clicks on the hit
    // button are dropped.
    EXPECT_EQ(app.droppedInputs(), 0);

    // The next spin stops a second later and brings the hit button back.
    const Millis spinStart = app.now();
    // finishTurn returned as the spin began, so the time from there to the meter is one full
    // kSpinLength, as in the first turn.
    EXPECT_EQ(runToMeter(), spinStart + kSpinLength);
    EXPECT_TRUE(form->BitBtn2->visible());
    EXPECT_TRUE(form->BitBtn2->enabled());
    EXPECT_EQ(form->BitBtn2->top(), picotam::kButtonInPlayTop);
}

}  // namespace
