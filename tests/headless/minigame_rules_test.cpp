// What every minigame shares, over a table of the six: a press counts only
// inside the game's press areas; the window takes no press or menu command
// while a game plays; a game entered by the hammer plays once, then the
// hammer board comes back with its next spin running.
#include "tests/support/minigame_fixture.h"

#include <functional>
#include <ostream>
#include <utility>
#include <vector>

#include "minigames/high_low.h"
#include "minigames/janken.h"
#include "minigames/picture_reel.h"
#include "minigames/prize.h"
#include "minigames/ring_roulette.h"

namespace {

using picotam::kPrizeChanges;
using picotam::kReelPayouts;
using picotam::kRightGain;
using picotam::kStartScore;
using picotam::Sound;
using platform::Millis;
using platform::Rect;
using platform::Surface;
using testsupport::facePicture;
using testsupport::holds;
using testsupport::sameBut;
namespace cards = testsupport::cards;
namespace dice = testsupport::dice;
namespace janken = testsupport::janken;
namespace plane = testsupport::plane;
namespace reel = testsupport::reel;

// The fixture's helpers, open to the tables' lambdas.
class Games : public testsupport::MinigameTest {
public:
    using MinigameTest::app;
    using MinigameTest::enterPractice;
    using MinigameTest::form;
    using MinigameTest::kScorePlace;
    using MinigameTest::kStageUp;
    using MinigameTest::lastSound;
    using MinigameTest::plays;
    using MinigameTest::pressNow;
    using MinigameTest::requestCount;
    using MinigameTest::shown;
    using MinigameTest::sound;
    using MinigameTest::stageOf;
    using MinigameTest::ticks;
    using MinigameTest::window;
};

using Step = std::function<void(Games&)>;

struct Point {
    int x, y;
};

// A press at (x, y), or (menu) the 得点リセット command, `at` ms after the
// game's first press.
struct Input {
    // Counted from the press that starts play in the lock table, but from the moment the stage
    // stands in the hammer table, so the same number means different clock times in the two.
    Millis at;
    int x = 0, y = 0;
    // When this is set, x and y are not read. Only the lock test looks at it; the hammer test
    // sends each of its inputs as a press.
    bool menu = false;
};
// Fills the unused coordinates with 0, so that a table row reads as a time alone.
Input menuAt(Millis at) { return {at, 0, 0, true}; }

// Turns a game's name into one that GoogleTest accepts as a test name suffix, which may hold only
// letters, digits and underscores: "high-low" becomes "high_low". Two games whose names differ
// only by space and hyphen would collide, and suffixes must be unique within a suite.
std::string nameOf(const char* game)
{
    std::string name = game;
    for (char& c : name)
        if (c == ' ' || c == '-')
            c = '_';
    return name;
}

// ----------------------------------------------------------- press areas

// A press that starts play; `which` is what it picks (hand, lane, guess).
struct Hit {
    int x, y, which = 0;
};

// One game's row for the press test. The steps left out stay empty and the test skips them, all
// but started, which it calls without asking, so each row must supply it.
struct PressAreas {
    const char* game;
    int n;                                                        // 1..6
    // The edges are tested in pairs one pixel apart. For ring roulette x = 126 misses and 127
    // hits, 194 hits and 195 misses; in height 106 misses and 107 hits, 134 hits and 135 misses.
    // Where a game has several areas, the gaps between them are misses too.
    std::vector<Point> misses;                                    // just outside the areas, or far from them
    std::vector<Hit> hits;                                        // on the areas' edges and inside
    Step enter = {};                                              // before the practice menu item (a first card)
    std::function<void(Games&, const Hit&)> script = {};          // the draws a hit takes
    std::function<void(Games&, const Hit&, Millis)> during = {};  // checks scheduled before the press
    // Called once the press has been handled. The count is the number of sound requests made
    // before the press, so that plays can count from there, and the surface is the stage's picture
    // just before the press.
    std::function<void(Games&, const Hit&, Millis, std::size_t, const Surface&)> started;
    Step idle = {};  // the game's own state while nothing started it
    int card = 0;    // high-low: the first card of the stage
};
// Makes GoogleTest name the game in a failure; without it the row would be printed as raw bytes.
void PrintTo(const PressAreas& r, std::ostream* os) { *os << r.game; }

// The games fall into two kinds. Ring roulette, rock-paper-scissors, high-low and a roll of the
// dice are played out inside the press handler, so started sees their result at once. The picture
// reel and the plane go on by timers after the handler returns, so their started first checks the
// beginning and then runs the clock to the end.
const PressAreas kPressAreas[] = {
    {"ring roulette",
     1,
     {{126, 120}, {195, 120}, {160, 106}, {160, 135}, {60, 60}},
     {{127, 107}, {194, 107}, {127, 134}, {194, 134}},
     {},
     [](Games& g, const Hit&) {
         // The draw is added to the least number of steps, so 0 gives the shortest spin, and the
         // click count below must be exactly kRingMinSteps.
         g.app.scriptRandom(picotam::DrawRingSteps, {0});
         g.app.scriptRandom(picotam::DrawRingFace, {0});
     },
     {},
     [](Games& g, const Hit&, Millis, std::size_t from, const Surface&) {
         EXPECT_TRUE(g.window().enabled());
         EXPECT_EQ(g.plays(Sound::Click, from), picotam::kRingMinSteps);
         // A practice round of this game leaves its stage when it is over, unlike the reel, the
         // plane and an unfinished dice track, which keep their practice mode.
         EXPECT_EQ(g.form->mode, picotam::kHammerGame);
     }},
    {"rock-paper-scissors",
     2,
     {{21, 150}, {101, 150}, {120, 150}, {200, 150}, {219, 150}, {299, 150}, {60, 127}, {60, 207}},
     {{22, 128, 0}, {100, 206, 0}, {121, 128, 1}, {199, 206, 1}, {220, 128, 2}, {298, 206, 2}},
     [](Games& g) { g.form->point = kStartScore; },
     [](Games& g, const Hit& h) { g.app.scriptRandom(picotam::DrawHand, {(h.which + 1) % 3}); },  // the player wins
     [](Games& g, const Hit& h, Millis t) {
         // Queued ahead of the press because the round runs inside the press handler: by the time
         // started is called this moment has passed. The hit is copied, since the check runs after
         // this function has returned.
         g.app.at(t + 500, [&g, h] {
             // The chosen hand on its place; the other places as the stage has them.
             for (int k = 0; k < 3; ++k)
                 EXPECT_TRUE(holds(g.shown(), janken::playerPlace(k), g.form->borg2,
                                   k == h.which ? janken::hand(k) : janken::playerPlace(k)))
                     << k;
         });
     },
     [](Games& g, const Hit& h, Millis, std::size_t, const Surface&) {
         // The scripted opponent is the hand after the chosen one, wrapping round, which is the
         // one it beats: hand 0 meets 1, hand 1 meets 2 and hand 2 meets 0. Each hit is therefore
         // a win, and the stake tells which hand was taken.
         EXPECT_EQ(g.form->point, kStartScore + picotam::stake(h.which)) << "a win adds the hand's stake";
     }},
    {"picture reel",
     3,
     {{122, 180}, {191, 180}, {150, 164}, {150, 193}, {150, 100}},
     {{123, 165}, {190, 165}, {123, 192}, {190, 192}},
     {},
     {},
     {},
     [](Games& g, const Hit&, Millis t, std::size_t, const Surface&) {
         // The press only starts the timers. The window is locked by the first flicker tick and
         // not by the press, so at this moment it must still be enabled.
         EXPECT_TRUE(g.window().enabled()) << "until the first flicker tick";
         EXPECT_TRUE(g.form->Timer5->enabled());
         EXPECT_TRUE(g.form->Timer6->enabled());
         EXPECT_EQ(g.lastSound(), g.sound(Sound::Spin));
         // The handler has returned with the spin under way, so the clock has to be run on by hand
         // before the end state can be checked.
         g.app.runUntil(t + reel::kWholeSpin);
         EXPECT_FALSE(g.form->Timer5->enabled() || g.form->Timer6->enabled());
         EXPECT_EQ(g.form->mode, picotam::practiceMode(3));
     },
     [](Games& g) { EXPECT_FALSE(g.form->Timer5->enabled() || g.form->Timer6->enabled()); }},
    {"plane launch",
     4,
     {{20, plane::kRow},
      {60, plane::kRow},
      {100, plane::kRow},
      {140, plane::kRow},
      {180, plane::kRow},
      {220, plane::kRow},
      {260, plane::kRow},
      {300, plane::kRow},
      {40, 304},
      {40, 344},
      {280, 304},
      {280, 344},
      {60, 305},
      {10, plane::kRow},
      {310, plane::kRow},
      {160, 200}},
     {{21, 305, 0},
      {299, 343, 6},
      {59, plane::kRow, 0},
      {61, plane::kRow, 1},
      {101, plane::kRow, 2},
      {179, plane::kRow, 3},
      {200, plane::kRow, 4},
      {221, plane::kRow, 5},
      {259, plane::kRow, 5}},
     {},
     {},
     {},
     [](Games& g, const Hit& h, Millis t, std::size_t, const Surface& waiting) {
         // The left edge of the lane that the press should have picked. Presses at x = 59 and x =
         // 61 lie two pixels apart but must give lanes 0 and 1, with the miss at 60 between them.
         const int left = plane::laneLeft(h.which);
         EXPECT_TRUE(g.form->Timer4->enabled());
         EXPECT_FALSE(g.window().enabled()) << "locked for the flight";
         // The plane starts on the runway of the chosen lane, so this rectangle is what shows that
         // the press was taken for that lane and not a neighbour.
         EXPECT_EQ(g.form->plane,
                   (Rect{left, picotam::kRunwayTop, left + picotam::kLaneWidth, picotam::kRunwayBottom}));
         EXPECT_EQ(g.form->wkrect, (Rect{0, 0, 40, 40}));
         EXPECT_EQ(g.lastSound(), g.sound(Sound::Flight));
         // Built from the picture taken before the press, so the whole screen is compared: the
         // emptied lanes must be the only change so far.
         EXPECT_TRUE(g.form->screen == plane::emptied(*g.form, waiting));
         g.app.runUntil(t + plane::kWholeFlight);
         EXPECT_FALSE(g.form->Timer4->enabled());
         EXPECT_TRUE(g.window().enabled());
         EXPECT_EQ(g.form->mode, picotam::practiceMode(4));
     },
     [](Games& g) { EXPECT_FALSE(g.form->Timer4->enabled()); }},
    {"high-low",
     5,
     {{120, 88},
      {200, 88},
      {160, 68},
      {160, 108},
      {160, 110},
      {160, 112},
      {160, 152},
      {160, 156},
      {160, 196},
      {160, 60},
      {160, 200},
      {60, 130}},
     // Equal cards: only "same" is right, so "same" lights and the others stay pressed.
     {{121, 69, cards::Higher},
      {199, 107, cards::Higher},
      {160, 88, cards::Higher},
      {121, 113, cards::Same},
      {199, 151, cards::Same},
      {121, 157, cards::Lower},
      {199, 195, cards::Lower}},
     [](Games& g) { g.app.scriptRandom(picotam::DrawCard1, {0}); },
     [](Games& g, const Hit&) { g.app.scriptRandom(picotam::DrawCard2, {0}); },
     {},
     [](Games& g, const Hit& h, Millis, std::size_t, const Surface&) {
         // Like ring roulette, one guess ends the practice round and gives the mode back to the
         // hammer.
         EXPECT_EQ(g.form->mode, picotam::kHammerGame);
         for (int k = 0; k < 3; ++k) {
             // Both cards are 0. A press on Higher must leave Higher pressed and the other two in
             // their normal look; a press on Same must leave Same lit. The test for the chosen
             // button comes first, so Same is expected lit only when it was the one pressed.
             const Rect picture = k != h.which       ? cards::buttonPlace(k)
                                  : k == cards::Same ? cards::litButton(k)
                                                     : cards::pressedButton(k);
             EXPECT_TRUE(holds(g.form->screen, cards::buttonPlace(k), g.form->borg5, picture)) << "button " << k;
         }
     },
     [](Games& g) { EXPECT_EQ(g.form->card1, 0); }},
    {"dice track",
     6,
     {{140, 120}, {180, 120}, {160, 100}, {160, 140}, {260, 100}, {100, 300}},
     {{141, 101}, {179, 139}, {160, 120}},
     {},
     [](Games& g, const Hit&) { dice::scriptRoll(g.app, 0, 0); },
     {},
     [](Games& g, const Hit&, Millis, std::size_t from, const Surface&) {
         EXPECT_EQ(g.plays(Sound::Dice, from), 1);
         // A scripted die value of 0 is a roll of one, so the piece goes from field 0 to field 1.
         // The goal is still ahead, which is why the mode stays in practice and the window is open
         // for the next roll.
         EXPECT_EQ(g.form->koma, 1);
         EXPECT_TRUE(g.window().enabled());
         EXPECT_EQ(g.form->mode, picotam::practiceMode(6));
     },
     [](Games& g) { EXPECT_EQ(g.form->koma, 0); }},
};

class PressArea : public Games, public ::testing::WithParamInterface<PressAreas> { };

// Misses are tried first, all on one stage, then each hit on a stage entered afresh.
TEST_P(PressArea, OnlyAPressInsideAnAreaStartsPlay)
{
    const PressAreas& game = GetParam();
    auto enter = [&] {
        // This step has to come before the stage is entered: high-low draws its first card on
        // entry, and a value scripted afterwards would come too late for it.
        if (game.enter)
            game.enter(*this);
        enterPractice(game.n);
        // The score's place is left out of the comparison, because earlier hits in the same test
        // may have changed the score.
        EXPECT_TRUE(sameBut(form->screen, stageOf(game.n, game.card), {kScorePlace}));
    };

    enter();
    // One entry serves all the misses, since a miss may change nothing. A miss that did would also
    // show in the ones after it.
    const Surface before = form->screen;
    const int point = form->point;
    for (const Point& c : game.misses) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        const std::size_t from = requestCount();
        pressNow(c.x, c.y);
        // Not even a sound may be asked for.
        EXPECT_EQ(requestCount(), from);
        EXPECT_TRUE(form->screen == before);
        EXPECT_TRUE(window().enabled());
        EXPECT_EQ(form->mode, picotam::practiceMode(game.n));
        EXPECT_EQ(form->point, point);
        if (game.idle)
            game.idle(*this);
    }

    for (const Hit& c : game.hits) {
        SCOPED_TRACE(testing::Message() << "press at " << c.x << "," << c.y);
        // The hit before this one has played the game, and may have left its stage, so the stage
        // is set up again each time.
        enter();
        // Taken after entering and before the press, as the plane's check builds its expected
        // picture from it.
        const Surface waiting = form->screen;
        const std::size_t from = requestCount();
        if (game.script)
            game.script(*this, c);
        // A little ahead of the present, leaving room to queue the draws and the timed checks
        // before the press is handled.
        const Millis t = app.now() + 10;
        if (game.during)
            game.during(*this, c, t);
        app.pressAt(t, c.x, c.y);
        // Handles the press itself. For a game played inside the handler the clock may stand well
        // past t when this returns.
        app.runUntil(t);
        game.started(*this, c, t, from, waiting);
    }
}

// A TEST_P runs only for the rows given here. The last argument names each case after its game, so
// one game can be picked with a test filter.
INSTANTIATE_TEST_SUITE_P(SixGames, PressArea, ::testing::ValuesIn(kPressAreas),
                         [](const auto& info) { return nameOf(info.param.game); });

// ------------------------------------------------- the window while it plays

struct Locked {
    // One game's row for the lock test. The times in dropped, locked and end all count from the
    // starting press.
    const char* game;
    int n;
    Step script;                 // the draws of the game played
    Point start;                 // the press that starts it, at 1 s
    // The rows put a press and a menu command early in the play and again later, mostly while the
    // result is showing, because the window must stay locked through both parts.
    std::vector<Input> dropped;  // what comes while it plays
    std::vector<Millis> locked;  // when the window is disabled
    Millis end;                  // when it is over
    // Known exactly because the draws are scripted. A second round let in by a stray press would
    // usually move the score away from it.
    int point;                   // the score after it, from the start score
    Step after;                  // the game's own state after it
};
void PrintTo(const Locked& r, std::ostream* os) { *os << r.game; }

// Each step takes 201 ms, so the face is up 6030 ms after the press. The later inputs at 6730 and
// 6830 ms then fall in the wait that follows the result.
constexpr Millis kRingResult = 30 * 201;  // 30 steps: the face is up

const Locked kLocked[] = {
    {"ring roulette",
     1,
     [](Games& g) {
         // The drawn 10 comes on top of the least 20 steps, and each step makes one click, hence
         // the 30 clicks counted after the game.
         g.app.scriptRandom(picotam::DrawRingSteps, {10});  // 30 steps
         g.app.scriptRandom(picotam::DrawRingFace, {0});
     },
     {160, 120},
     {{1000, 160, 120}, menuAt(2000), {kRingResult + 700, 160, 120}, menuAt(kRingResult + 800)},
     {3000, kRingResult + 600},
     20000,
     kStartScore + kPrizeChanges[0],
     [](Games& g) { EXPECT_EQ(g.plays(Sound::Click), 30); }},
    {"rock-paper-scissors",
     2,
     [](Games& g) { g.app.scriptRandom(picotam::DrawHand, {1}); },  // hand 0 wins 10
     {60, 160},
     {{500, 260, 160}, menuAt(800), {1500, 160, 160}, menuAt(2000)},
     {1500},
     5000,
     kStartScore + picotam::stake(0),
     [](Games& g) { EXPECT_EQ(g.plays(Sound::Click), 1); }},
    {"picture reel",
     3,
     [](Games& g) {
         // One spin takes one stop, so the score must follow from the 7. The 1 would be used only
         // by a second spin.
         g.app.scriptRandom(picotam::DrawReelStop, {7, 1});
     },
     {150, 180},
     {{110, 150, 180}, menuAt(1000), {2990, 150, 180}, {reel::kSpin + 500, 150, 180}, menuAt(reel::kSpin + 1500)},
     {60, reel::kSpin + 1700},
     reel::kWholeSpin,
     kStartScore + kReelPayouts[7].change,
     [](Games& g) {
         // This timer ticks once in a spin, so a count of 1 shows that no other spin was started.
         EXPECT_EQ(g.ticks(g.form->Timer6), 1);
         EXPECT_EQ(g.plays(Sound::Spin), 1);
     }},
    {"plane launch",
     4,
     [](Games& g) { g.app.scriptRandom(picotam::DrawPlaneFace, {1}); },
     {plane::laneLeft(2) + 20, plane::kRow},
     {{705, plane::laneLeft(5) + 20, plane::kRow},
      menuAt(905),
      {plane::kFlight + 1000, plane::laneLeft(5) + 20, plane::kRow},
      menuAt(plane::kFlight + 1500)},
     {705, plane::kFlight - 10},
     plane::kWholeFlight,
     kStartScore + kPrizeChanges[1],
     [](Games& g) {
         EXPECT_EQ(g.ticks(g.form->Timer4), plane::kFlightTicks);
         // The later presses aim at lane 5 while the plane flies in lane 2. Its left edge shows
         // that none of them moved it.
         EXPECT_EQ(g.form->plane.Left, plane::laneLeft(2));
     }},
    {"high-low",
     5,
     [](Games& g) {
         // The first card 2 and the second card 3 make Higher the right guess, while the dropped
         // presses are on Lower and Same and would be wrong ones.
         g.app.scriptRandom(picotam::DrawCard1, {2});
         g.app.scriptRandom(picotam::DrawCard2, {3});
     },
     {160, cards::kButtonY[cards::Higher]},
     {{500, 160, cards::kButtonY[cards::Lower]}, menuAt(800), {1500, 160, cards::kButtonY[cards::Same]}, menuAt(2500)},
     {2000},
     5000,
     kStartScore + kRightGain,
     [](Games& g) { EXPECT_EQ(g.plays(Sound::Click), 1); }},
    {"dice track",
     6,
     [](Games& g) { dice::scriptRoll(g.app, 1, 0); },  // two steps, +10
     {160, 120},
     {{50, 160, 120}, menuAt(100), {500, 160, 120}, menuAt(1000)},
     {700},
     3000,
     kStartScore + kPrizeChanges[0],
     [](Games& g) {
         EXPECT_EQ(g.plays(Sound::Dice), 1);
         // The scripted value 1 is a roll of two. Another roll would have carried the piece beyond
         // field 2.
         EXPECT_EQ(g.form->koma, 2);
     }},
};

class WhilePlaying : public Games, public ::testing::WithParamInterface<Locked> { };

TEST_P(WhilePlaying, WindowTakesNoPressOrMenuCommand)
{
    const Locked& game = GetParam();
    // A fixed time on the application's clock, so entering the stage must be over before it.
    const Millis t = 1000;
    // High-low draws its first card on entry: the draws go first.
    game.script(*this);
    enterPractice(game.n);
    app.pressAt(t, game.start.x, game.start.y);
    // Everything is queued before the clock runs, because some games play wholly inside the
    // starting press and the test gets no turn until they end.
    for (const Input& in : game.dropped) {
        if (in.menu)
            app.menuAt(t + in.at, *form->N20);
        else
            app.pressAt(t + in.at, in.x, in.y);
    }
    for (const Millis at : game.locked)
        app.at(t + at, [&, at] {
            SCOPED_TRACE(testing::Message() << at << " ms into the game");
            EXPECT_FALSE(window().enabled());
            EXPECT_EQ(form->mode, picotam::practiceMode(game.n));
        });
    app.runUntil(t + game.end);
    // Equality works both ways: each input of the row was dropped, and the press that started the
    // game was not.
    EXPECT_EQ(app.droppedInputs(), int(game.dropped.size()));
    EXPECT_EQ(form->point, game.point) << "the game was played once, and scored";
    EXPECT_TRUE(window().enabled());
    game.after(*this);
}

INSTANTIATE_TEST_SUITE_P(SixGames, WhilePlaying, ::testing::ValuesIn(kLocked),
                         [](const auto& info) { return nameOf(info.param.game); });

// ---------------------------------------------------- entered by the hammer

struct Landing {
    // One game's row for the hammer test. Its face is both the face struck and the number of the
    // stage it opens.
    const char* game;
    int face;
    Step script;
    std::vector<Input> presses;                   // from the moment the stage stands
    std::vector<std::pair<Millis, Step>> during;  // checks, from the same moment
    // The score of the whole turn from the start score. The strike itself adds nothing, so it is
    // the mini-game's change alone.
    int point;
    Step atStage = {};  // the game's own state as its stage stands
    Step after = {};    // the game's own state back at the hammer
    int card = 0;       // high-low: the first card of the stage
};
void PrintTo(const Landing& r, std::ostream* os) { *os << r.game; }

// The dice track needs two presses, and the second must wait until the first roll has been played
// out and the window is open again.
constexpr Millis kRoll = 5000;  // a six-step roll of the dice takes under 4 s

const Landing kLandings[] = {
    {"ring roulette",
     1,
     [](Games& g) {
         g.app.scriptRandom(picotam::DrawRingSteps, {7});  // 27 steps: field 9
         g.app.scriptRandom(picotam::DrawRingFace, {4});
     },
     {{0, 160, 120}},
     {{27 * 201 + 600,
       [](Games& g) {
           EXPECT_TRUE(holds(g.shown(), Rect{260, 161, 300, 201}, g.form->borg1, facePicture(4)));
           // The prize is already in the score while the window is still locked, so a change of
           // score does not mean that the turn is over. Face 4 is a loss of 50.
           EXPECT_EQ(g.form->point, kStartScore + kPrizeChanges[4]);
           EXPECT_FALSE(g.window().enabled());
       }}},
     kStartScore + kPrizeChanges[4]},
    {"rock-paper-scissors",
     2,
     [](Games& g) { g.app.scriptRandom(picotam::DrawHand, {2}); },  // hand 1 beats 2 and wins 20
     {{0, 160, 160}},
     {{1000, [](Games& g) { EXPECT_FALSE(g.window().enabled()); }}},
     kStartScore + picotam::stake(1)},
    {"picture reel",
     3,
     [](Games& g) { g.app.scriptRandom(picotam::DrawReelStop, {5}); },
     {{0, 150, 180}},
     {{1000,
       [](Games& g) {
           EXPECT_FALSE(g.window().enabled());
           EXPECT_EQ(g.lastSound(), g.sound(Sound::Spin));
       }},
      {reel::kSpin + 900,
       [](Games& g) {
           EXPECT_TRUE(holds(g.shown(), reel::kReelWindow, g.form->borg33, reel::reelPicture(5)));
           // The mode stays with the mini-game while its result is on view, and goes back to the
           // hammer only after that.
           EXPECT_EQ(g.form->mode, picotam::hammerMode(3));
       }}},
     kStartScore + kReelPayouts[5].change,
     {},
     [](Games& g) {
         EXPECT_EQ(g.ticks(g.form->Timer6), 1);
         // The start area is dead now.
         const int point = g.form->point;
         // Pressed after the board is back. Were the reel still listening, its timer would start
         // and its spin could change the score of a turn already finished.
         g.pressNow(150, 180);
         EXPECT_FALSE(g.form->Timer5->enabled());
         EXPECT_EQ(g.form->point, point);
     }},
    {"plane launch",
     4,
     [](Games& g) { g.app.scriptRandom(picotam::DrawPlaneFace, {2}); },
     {{0, plane::laneLeft(5) + 20, plane::kRow}},
     {{1000,
       [](Games& g) {
           EXPECT_FALSE(g.window().enabled());
           EXPECT_EQ(g.lastSound(), g.sound(Sound::Flight));
       }},
      {plane::kFlight + 1000,
       [](Games& g) {
           // Pads over the lanes, the plane landed, face 2 above it.
           const int left = plane::laneLeft(5);
           // The expected picture is laid up in the order of play: the bare stage, the emptied
           // lanes, the landed plane, and then the result tile for face 2 above it.
           const Surface landed =
               plane::with(*g.form, plane::emptied(*g.form, g.stageOf(4)), plane::kPlaneTile, left, plane::kLandingTop);
           const Surface expected = plane::with(*g.form, landed, picotam::kResultTile + 2, left, plane::kResultTop);
           // The form's own picture and the one last shown are both compared, so a result that was
           // drawn but not presented fails here. The score's place is left out, as the score has
           // changed by now.
           EXPECT_TRUE(sameBut(g.form->screen, expected, {Games::kScorePlace}));
           EXPECT_TRUE(sameBut(g.shown(), expected, {Games::kScorePlace}));
           EXPECT_EQ(g.form->mode, picotam::hammerMode(4));
           EXPECT_EQ(g.form->point, kStartScore + kPrizeChanges[2]);
       }}},
     kStartScore + kPrizeChanges[2],
     {},
     [](Games& g) { EXPECT_EQ(g.ticks(g.form->Timer4), plane::kFlightTicks); }},
    {"high-low",
     5,
     [](Games& g) {
         // Scripted after the strike is arranged but before the clock runs, so it is in time for
         // the first card, which is drawn as the stage comes up.
         g.app.scriptRandom(picotam::DrawCard1, {2});
         g.app.scriptRandom(picotam::DrawCard2, {4});
     },
     {{0, 160, cards::kButtonY[cards::Higher]}},
     {{2000,
       [](Games& g) {
           EXPECT_TRUE(holds(g.shown(), cards::kSecondCard, g.form->borg5, cards::card(4)));
           EXPECT_TRUE(
               holds(g.shown(), cards::buttonPlace(cards::Higher), g.form->borg5, cards::litButton(cards::Higher)));
           EXPECT_FALSE(g.window().enabled());
           EXPECT_EQ(g.form->mode, picotam::hammerMode(5));
       }}},
     kStartScore + kRightGain,
     [](Games& g) { EXPECT_EQ(g.form->card1, 2); },
     {},
     2},
    {"dice track",
     6,
     [](Games& g) {
         // The value 5 is a roll of six. The first roll stops on field 6 and takes a prize face;
         // the second is given no face because reaching the goal pays nothing, and the final score
         // stays at the start score plus 50.
         dice::scriptRoll(g.app, 5, 1);  // field 6, +50
         dice::scriptRoll(g.app, 5);     // six more: the goal
     },
     {{0, 160, 120}, {kRoll, 160, 120}},
     {{1000, [](Games& g) { EXPECT_FALSE(g.window().enabled()); }},
      {kRoll - 1,
       [](Games& g) {
           EXPECT_EQ(g.form->koma, 6);
           EXPECT_EQ(g.form->mode, picotam::hammerMode(6));
           EXPECT_EQ(g.form->point, kStartScore + kPrizeChanges[1]);
           // One millisecond before the second press the window has to be open, or that press
           // would be dropped and the goal never reached.
           EXPECT_TRUE(g.window().enabled());
       }},
      {kRoll + 3000, [](Games& g) { EXPECT_EQ(g.form->mode, picotam::hammerMode(6)) << "still stepping"; }}},
     kStartScore + kPrizeChanges[1],
     [](Games& g) { EXPECT_EQ(g.form->koma, 0); },
     [](Games& g) { EXPECT_EQ(g.form->koma, picotam::kGoal); }},
};

class EnteredByTheHammer : public Games, public ::testing::WithParamInterface<Landing> { };

// The strike, the stage, the play and the return are one run of the clock, so all presses and
// checks are queued first and looked at as their times come.
TEST_P(EnteredByTheHammer, PlaysOnceAndStartsTheNextSpin)
{
    const Landing& game = GetParam();
    strikeInto(game.face);
    game.script(*this);
    // One millisecond before the first press is due, when the stage is complete and nothing has
    // been played on it.
    app.at(kStageUp - 1, [&] {
        EXPECT_EQ(form->mode, picotam::hammerMode(game.face));
        // During a turn the window offers minimizing and no other border button.
        EXPECT_EQ(window().borderIcons(), platform::biMinimize);
        EXPECT_TRUE(sameBut(shown(), stageOf(game.face, game.card), {kScorePlace}));
        if (game.atStage)
            game.atStage(*this);
    });
    for (const Input& in : game.presses)
        app.pressAt(kStageUp + in.at, in.x, in.y);
    for (const auto& [at, check] : game.during)
        app.at(kStageUp + at, [this, at = at, &check = check] {
            SCOPED_TRACE(testing::Message() << at << " ms after the stage stood");
            check(*this);
        });
    runToEndOfTurn();
    EXPECT_EQ(form->point, game.point) << "the game was played once, and scored";
    // Comes before the row's own last step, because the reel's step presses the board again, and
    // the state of the board must be checked before that.
    expectBackAtHammer();
    if (game.after)
        game.after(*this);
}

INSTANTIATE_TEST_SUITE_P(SixGames, EnteredByTheHammer, ::testing::ValuesIn(kLandings),
                         [](const auto& info) { return nameOf(info.param.game); });

}  // namespace
