// The game mode and what it steers: presses in the hammer game, the practice
// entries, the return to the hammer game and the score reset.
#include "tests/support/game_fixture.h"

#include <ostream>
#include <vector>

#include "minigames/high_low.h"

namespace {

using picotam::kRightGain;
using picotam::kStartScore;
using platform::biMinimize;
using platform::biSystemMenu;
using platform::Millis;
using platform::MouseButton;
using platform::Rect;
using platform::headless::HeadlessSound;
using testsupport::holds;
using testsupport::sameRegion;

// Wide enough for two digits 12 pixels wide set 14 apart, the spacing of the score digits: 269 +
// 14 + 12 = 295.
const Rect kHitsWindow{269, 61, 295, 81};
const Rect kMeter{260, 237, 300, 277};
const Rect kStageStrip{0, 40, 320, 60};  // no stage draws anything but its background here

using testsupport::digitsAt;
using testsupport::digitsOf;
using testsupport::glyph;
using testsupport::hitsShown;
using testsupport::scoreShown;

// A fatal failure in start() is passed on by SetUp, so gtest skips the test body instead of
// running it on a half-built form.
class ModesTest : public testsupport::GameTest {
protected:
    static constexpr Millis kStart = 100;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }

    // Only queues the work: the click happens once a test drives the clock past kStart. The six
    // dealt values end up in dat[1] to dat[6], one a slot, so the fourth value is the face in slot
    // 4.
    void startGame(std::vector<int> deal)
    {
        app.scriptRandom(picotam::DrawDeal, std::move(deal));
        app.clickAt(kStart, *form->BitBtn1);
    }
    // Timer3 being enabled marks the running meter, and the time returned is the base for aiming a
    // strike. Timer3 ticks every 50 ms, so a click 75 ms later comes after one tick (power 1) and
    // one 175 ms later after three (power 3).
    Millis runToMeter()
    {
        EXPECT_TRUE(app.runUntil([&] { return form->Timer3->enabled(); }, app.now() + 5000));
        return app.now();
    }
    // Timer1 runs during a spin, so a turn counts as over when the next spin begins. Call it while
    // Timer1 is off, or it ends at once on the current spin.
    void finishTurn()
    {
        EXPECT_TRUE(app.runUntil([&] { return form->Timer1->enabled(); }, app.now() + 60000));
    }
    // The board as borg0 holds it with the score drawn in.
    platform::Surface boardWithScore(int score) const
    {
        // Works on a copy, so borg0 itself stays without a score and can still serve as the
        // reference for other checks.
        platform::Surface board = form->borg0;
        // Fills the six places from the right, ones first: for 200, places 5 and 4 get 0, place 3
        // gets 2 and the rest 0. The score must not be negative, as % would then give negative
        // digits.
        for (int i = 5, v = score; i >= 0; --i, v /= 10)
            platform::blit(board, Rect{119 + 14 * i, 11, 131 + 14 * i, 31}, form->seg, glyph(v % 10, false));
        return board;
    }
};

// --- presses in the hammer game ---------------------------------------------------

struct IdlePress {
    const char* name;
    int mode;
    MouseButton button;
};
// gtest finds this by argument-dependent lookup and prints it in failure messages in place of the
// raw bytes of the struct.
void PrintTo(const IdlePress& p, std::ostream* os)
{
    *os << p.name << " {mode " << p.mode << ", button " << int(p.button) << "}";
}

class PressOutsideAGame : public ModesTest, public ::testing::WithParamInterface<IdlePress> { };

// The mode is set by hand with no game started, so whatever changes afterwards can only come from
// the presses.
TEST_P(PressOutsideAGame, ChangesNothingAndLeavesTheWindowEnabled)
{
    form->mode = GetParam().mode;
    const auto dat = form->dat;
    const int point = form->point;
    // Counting presents also catches a redraw that leaves the same pixels, which comparing
    // pictures would miss.
    const int presents = window().presentCount();
    const platform::Surface before = shown();
    // Corners, and the press areas of every mini-game.
    const std::vector<std::pair<int, int>> points{{0, 0},    {319, 359}, {150, 120}, {160, 88},
                                                  {60, 170}, {150, 180}, {40, 320},  {160, 120}};
    // One press every 10 ms, from 10 to 80, each checked 1 ms later. Running on to 1000 gives a
    // wrongly started timer or wait time to show itself.
    Millis t = 10;
    for (auto [x, y] : points) {
        app.pressAt(t, x, y, GetParam().button);
        // x and y are captured by value because the check runs inside runTo, after the loop has
        // ended.
        app.at(t + 1, [&, x, y] { EXPECT_TRUE(window().enabled()) << "after a press at " << x << "," << y; });
        t += 10;
    }
    runTo(1000);
    EXPECT_EQ(form->mode, GetParam().mode);
    EXPECT_EQ(form->point, point);
    EXPECT_EQ(form->dat, dat);
    EXPECT_EQ(window().presentCount(), presents);
    EXPECT_TRUE(shown() == before);
    EXPECT_TRUE(app.headlessSound().requests().empty());
    // No press was dropped, so the form did receive them all and left everything alone.
    EXPECT_EQ(app.droppedInputs(), 0);
    for (const auto& timer : window().timers())
        EXPECT_FALSE(timer->enabled());
}

// Practice modes are 20 plus a game number from 1 to 6, so 20 and 27 lie just outside them; 10 and
// 17 are the same two edges ten lower.
INSTANTIATE_TEST_SUITE_P(
    HammerModes, PressOutsideAGame,
    ::testing::Values(IdlePress{"Mode1Left", 1, MouseButton::Left}, IdlePress{"Mode1Right", 1, MouseButton::Right},
                      IdlePress{"Mode1Middle", 1, MouseButton::Middle}, IdlePress{"Mode0Left", 0, MouseButton::Left},
                      IdlePress{"Mode0Right", 0, MouseButton::Right}, IdlePress{"Mode0Middle", 0, MouseButton::Middle},
                      IdlePress{"Mode10TreatedLike1", 10, MouseButton::Left},
                      IdlePress{"Mode17TreatedLike1", 17, MouseButton::Left},
                      IdlePress{"Mode20TreatedLike1", 20, MouseButton::Left},
                      IdlePress{"Mode27TreatedLike1", 27, MouseButton::Left}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the practice menu ------------------------------------------------------------

TEST_F(ModesTest, PracticeMenuNeverReachesThePlayer)
{
    // A menu command is dropped when its entry or one above it is disabled. All seven commands
    // fall between stop + 10 and stop + 16, before the meter's first tick at stop + 50.
    startGame({1, 2, 3, 4, 5, 0});
    const Millis stop = runToMeter();
    Millis t = stop + 10;
    for (platform::MenuItem* item : {form->N2, form->N3, form->N4, form->N5, form->N6, form->N7, form->N10})
        app.menuAt(t++, *item);
    runTo(stop + 40);
    EXPECT_EQ(app.droppedInputs(), 7);
    EXPECT_EQ(form->mode, 1);
    EXPECT_TRUE(form->Timer3->enabled());
    EXPECT_FALSE(form->N1->enabled());
}

// The entries are called through member pointers, since their menu commands do not get through to
// the form.
struct Practice {
    const char* name;
    void (picotam::TForm1::*entry)();
    int game;
    platform::Surface picotam::TForm1::*stage;
    int stageLeft;  // where the stage picture starts in its surface
};
void PrintTo(const Practice& p, std::ostream* os) { *os << p.name << " {game " << p.game << "}"; }

class PracticeEntry : public ModesTest, public ::testing::WithParamInterface<Practice> { };

TEST_P(PracticeEntry, StopsTheMeterDrawsTheStageAndReturnsAtOnce)
{
    const Practice& c = GetParam();
    startGame({1, 2, 3, 4, 5, 0});
    const Millis stop = runToMeter();
    // The checks sit in a queued callback; without this flag the test would pass even if the
    // callback never ran.
    bool ran = false;
    app.at(stop + 75, [&] {
        const Millis now = app.now();
        // Both counts are taken just before the call, so the checks below see only what the entry
        // itself presents and requests.
        const int presents = window().presentCount();
        const std::size_t requests = app.headlessSound().requests().size();
        (form.get()->*c.entry)();
        ran = true;
        // The simulated clock moves on only while events are waited for, so an unchanged time
        // proves there was no delay inside the entry.
        EXPECT_EQ(app.now(), now) << "returns without waiting";
        EXPECT_EQ(form->mode, 20 + c.game);
        EXPECT_FALSE(form->Timer3->enabled());
        const auto& r = app.headlessSound().requests();
        // Guards the index below: with no new request, r[requests] would read past the end. A
        // failed ASSERT leaves only this callback, not the test.
        ASSERT_GT(r.size(), requests);
        EXPECT_EQ(r[requests].kind, HeadlessSound::Kind::Stop);
        EXPECT_EQ(r[requests].image, sound(picotam::Sound::Meter));
        EXPECT_FALSE(app.headlessSound().current().has_value()) << "the meter sound is off";
        EXPECT_FALSE(form->BitBtn1->visible());
        EXPECT_FALSE(form->BitBtn2->visible());
        EXPECT_GT(window().presentCount(), presents);
        const platform::Surface& stage = form.get()->*c.stage;
        // The strip is read from where the picture starts in its surface. For the dice track that
        // is x 320 to 640 of borg1, whose left half holds the ring roulette stage.
        EXPECT_TRUE(holds(shown(), kStageStrip, stage,
                          Rect{c.stageLeft, kStageStrip.Top, c.stageLeft + 320, kStageStrip.Bottom}))
            << "the stage is drawn";
        EXPECT_EQ(scoreShown(shown(), form->seg), (std::vector<int>{0, 0, 0, 2, 0, 0}));
        // The system menu icon stays in practice, whereas a mini-game reached by a hammer strike
        // shows biMinimize alone.
        EXPECT_EQ(window().borderIcons(), biSystemMenu | biMinimize);
        EXPECT_TRUE(window().enabled());
    });
    runTo(stop + 1000);
    EXPECT_TRUE(ran);
    EXPECT_EQ(form->mode, 20 + c.game);
    EXPECT_FALSE(form->Timer3->enabled());
    EXPECT_FALSE(form->Timer1->enabled());
}

using picotam::TForm1;
// The game number is what the mode is checked against: N6Click is game 5, so mode 25.
INSTANTIATE_TEST_SUITE_P(EveryGame, PracticeEntry,
                         ::testing::Values(Practice{"N2RingRoulette", &TForm1::N2Click, 1, &TForm1::borg1, 0},
                                           Practice{"N3RockPaperScissors", &TForm1::N3Click, 2, &TForm1::borg2, 0},
                                           Practice{"N4PictureReel", &TForm1::N4Click, 3, &TForm1::borg3, 0},
                                           Practice{"N5PlaneLaunch", &TForm1::N5Click, 4, &TForm1::borg4, 0},
                                           Practice{"N6HighLow", &TForm1::N6Click, 5, &TForm1::borg5, 0},
                                           Practice{"N7DiceTrack", &TForm1::N7Click, 6, &TForm1::borg1, 320}),
                         [](const auto& info) { return std::string(info.param.name); });

// A spin takes 1000 ms from kStart, so the entry at kStart + 500 lands in the middle of it. The
// entry stops the meter and its sound, but Timer1, Timer2 and the spin sound belong to the spin
// and go on.
TEST_F(ModesTest, PracticeEntryDuringASpinLeavesTheSpinRunning)
{
    startGame({1, 2, 3, 4, 5, 0});
    app.at(kStart + 500, [&] { form->N6Click(); });
    app.at(kStart + 501, [&] {
        EXPECT_EQ(form->mode, 25);
        EXPECT_TRUE(form->Timer1->enabled());
        EXPECT_TRUE(form->Timer2->enabled());
        ASSERT_TRUE(app.headlessSound().current().has_value());
        EXPECT_EQ(app.headlessSound().current()->image, sound(picotam::Sound::Spin));
    });
    runTo(kStart + 600);
}

// --- the return to the hammer game -------------------------------------------------

TEST_F(ModesTest, ReturnToTheHammerGameRestartsTheSpinAndTheNextLandingWorksFromMode0)
{
    // Turn 1: a miss (power 1, slot 6), so the hit count is 1.
    startGame({1, 2, 3, 4, 5, 0});
    // Scripted deals are used up in order, one for each spin, so this one must be queued even
    // though its turn never reaches a strike.
    app.scriptRandom(picotam::DrawDeal, {0, 1, 2, 3, 4, 6});  // turn 2, cut short
    app.scriptRandom(picotam::DrawDeal, {1, 2, 3, 5, 4, 6});  // after the return: face 5 in slot 4
    // With card 2 followed by card 4, the press at (160, 88) further down is the right guess.
    app.scriptRandom(picotam::DrawCard1, {2});
    app.scriptRandom(picotam::DrawCard2, {4});
    Millis stop = runToMeter();
    // One meter tick has passed, so the power is 1 and picks slot 6, which holds the 0 of the
    // first deal.
    app.clickAt(stop + 75, *form->BitBtn2);
    finishTurn();
    const int afterTurn1 = form->point;
    // The test stops here unless the count is 1: the 2 expected at the end proves that the return
    // kept the count only if it started from 1.
    ASSERT_EQ(hitsShown(shown(), form->seg), (std::vector<int>{0, 1}));

    stop = runToMeter();
    app.at(stop + 120, [&] {
        const std::size_t requests = app.headlessSound().requests().size();
        form->N10Click();
        EXPECT_EQ(form->mode, 0);
        EXPECT_FALSE(form->Timer3->enabled());
        EXPECT_TRUE(form->Timer1->enabled());
        EXPECT_TRUE(form->Timer2->enabled());
        const auto& r = app.headlessSound().requests();
        // Exactly two requests, the meter stopped and then the spin looped; the ASSERT also keeps
        // both indexes below in range.
        ASSERT_EQ(r.size(), requests + 2);
        EXPECT_EQ(r[requests].kind, HeadlessSound::Kind::Stop);
        EXPECT_EQ(r[requests].image, sound(picotam::Sound::Meter));
        EXPECT_EQ(r[requests + 1].kind, HeadlessSound::Kind::Loop);
        EXPECT_EQ(r[requests + 1].image, sound(picotam::Sound::Spin));
        EXPECT_TRUE(shown() == boardWithScore(afterTurn1))
            << "the clean board with the score; the hit count as borg0 has it";
        EXPECT_TRUE(sameRegion(shown(), form->borg0, kHitsWindow));
        EXPECT_FALSE(form->BitBtn1->visible());
        EXPECT_FALSE(form->BitBtn2->visible());
        EXPECT_FALSE(form->N1->enabled());
        // The new deal is already in place when N10Click returns. The range is half-open and
        // covers dat[1] to dat[6].
        EXPECT_EQ((std::vector<int>(form->dat.begin() + 1, form->dat.begin() + 7)),
                  (std::vector<int>{1, 2, 3, 5, 4, 6}));
    });
    const Millis restart = stop + 120;
    // Runs past the return first. Until then Timer3 is still enabled from turn 2, and runToMeter
    // would take the old meter for the new one.
    runTo(restart + 1);
    stop = runToMeter();
    EXPECT_EQ(stop, restart + 1000);
    EXPECT_EQ(form->mode, 0);
    EXPECT_TRUE(form->BitBtn2->visible());
    EXPECT_TRUE(sameRegion(shown(), form->borg0, kHitsWindow)) << "still not redrawn";

    const Millis strike = stop + 175;  // power 3: slot 4, the high-low cards
    app.clickAt(strike, *form->BitBtn2);
    // By now the mini-game is up and waiting for the guess, which is queued for 500 ms later.
    app.at(strike + 1500, [&] {
        EXPECT_EQ(form->mode, picotam::hammerMode(5));
        EXPECT_EQ(window().borderIcons(), biMinimize);
    });
    app.pressAt(strike + 2000, 160, 88);
    finishTurn();
    EXPECT_EQ(form->mode, 1) << "the first game after the return hands back mode 1";
    EXPECT_EQ(form->point, afterTurn1 + kRightGain) << "the game after the return was played and scored";
    EXPECT_EQ(hitsShown(shown(), form->seg), (std::vector<int>{0, 2}));
    EXPECT_EQ(window().borderIcons(), biSystemMenu | biMinimize);
}

// Enabling a timer that already runs keeps its schedule, so the meter comes at kStart + 1000,
// counted from the first start, and not at kStart + 1600. The deal and the spin sound are made
// anew, hence two plays.
TEST_F(ModesTest, ReturnToTheHammerGameDuringASpinKeepsItsSchedule)
{
    startGame({1, 2, 3, 4, 5, 0});
    app.scriptRandom(picotam::DrawDeal, {6, 5, 4, 3, 2, 1});
    app.at(kStart + 600, [&] { form->N10Click(); });
    app.at(kStart + 999, [&] { EXPECT_FALSE(form->Timer3->enabled()); });
    EXPECT_EQ(runToMeter(), kStart + 1000);
    EXPECT_EQ((std::vector<int>(form->dat.begin() + 1, form->dat.begin() + 7)), (std::vector<int>{6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(plays(picotam::Sound::Spin), 2);
    EXPECT_EQ(form->mode, 0);
}

// --- the score reset -------------------------------------------------------------

struct Reset {
    const char* name;
    int mode;
    // The two digits on the window after the reset. In mode 0 the old 7 stays visible although
    // dat[9] is already 0.
    std::vector<int> hitsAfter;
};
void PrintTo(const Reset& p, std::ostream* os) { *os << p.name << " {mode " << p.mode << "}"; }

class ScoreReset : public ModesTest, public ::testing::WithParamInterface<Reset> { };

TEST_P(ScoreReset, SetsTheStartScoreAndRedrawsTheHitCountOnlyInMode1)
{
    // Score and hit count are set both in the fields and on the window. Without the 7 drawn first,
    // the mode 0 case could not tell a count left alone from one redrawn.
    form->point = -40;
    form->ptset(-40);
    form->dat[9] = 7;
    form->ktset(7);
    form->mode = GetParam().mode;
    // Goes through the menu, so the zero dropped inputs below also show that this entry is open to
    // the player.
    app.menuAt(10, *form->N20);
    runTo(20);
    EXPECT_EQ(app.droppedInputs(), 0);
    EXPECT_EQ(form->point, kStartScore) << "the reset sets kStartScore";
    EXPECT_EQ(form->dat[9], 0);
    EXPECT_EQ(scoreShown(shown(), form->seg), digitsOf(kStartScore, 6, false));
    EXPECT_EQ(hitsShown(shown(), form->seg), GetParam().hitsAfter);
}

INSTANTIATE_TEST_SUITE_P(InHammerModes, ScoreReset,
                         ::testing::Values(Reset{"Mode1", 1, {0, 0}}, Reset{"Mode0", 0, {0, 7}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModesTest, ScoreResetDuringAHammerMiniGameShowsOnTheStageAtOnce)
{
    // Must differ from kStartScore, or the reset would change nothing that the checks could see.
    form->point = kStartScore - 110;  // any other score
    startGame({1, 2, 3, 5, 4, 6});
    app.scriptRandom(picotam::DrawCard1, {2});
    app.scriptRandom(picotam::DrawCard2, {4});
    // Three ticks give power 3 and slot 4, which holds face 5, the high-low cards.
    const Millis strike = runToMeter() + 175;
    app.clickAt(strike, *form->BitBtn2);
    app.at(strike + 1500, [&] { ASSERT_EQ(form->mode, picotam::hammerMode(5)); });
    // Falls between the check that the game is up, at strike + 1500, and the guess at strike +
    // 2000, so the guess is scored on the reset score.
    app.menuAt(strike + 1600, *form->N20);
    app.at(strike + 1601, [&] {
        EXPECT_EQ(form->point, kStartScore) << "the reset sets kStartScore";
        EXPECT_EQ(scoreShown(shown(), form->seg), digitsOf(kStartScore, 6, false));
        EXPECT_TRUE(holds(shown(), kHitsWindow, form->borg5, kHitsWindow)) << "no hit count on the stage";
    });
    app.pressAt(strike + 2000, 160, 88);
    finishTurn();
    EXPECT_EQ(app.droppedInputs(), 0);
    EXPECT_EQ(form->point, kStartScore + kRightGain) << "the guess scored on the reset score";
    // The strike was counted before the reset cleared the count, so this turn adds nothing more to
    // it.
    EXPECT_EQ(hitsShown(shown(), form->seg), (std::vector<int>{0, 0})) << "the hit count shows 0 with the board";
    EXPECT_TRUE(sameRegion(shown(), form->borg0, kMeter));
}

}  // namespace
