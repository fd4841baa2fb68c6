// The keyboard: every key of a stage's table presses exactly what a click at
// its control does, other keys press nothing, a key while the window is
// disabled is dropped, and a whole game (every mini-game entered by the
// hammer and played to its end) goes by keys alone. What screen readers are
// told follows the game.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/keys.h"
#include "tests/support/game_fixture.h"

#include "minigames/dice_track.h"
#include "minigames/high_low.h"
#include "minigames/janken.h"
#include "minigames/picture_reel.h"
#include "minigames/prize.h"

namespace {

using picotam::kStartScore;
using picotam::TForm1;
using platform::Key;
using platform::Millis;

// The score as it is said.
std::string points(int v) { return "得点 " + std::to_string(v); }

// Every key of the game's, as the key table has them.
const std::vector<Key> kEveryKey = [] {
    std::vector<Key> keys;
    for (const platform::KeyRow& row : platform::kKeyTable)
        if (row.game)
            keys.push_back(*row.game);
    return keys;
}();

// A game in a folder of its own, with the same random draws every time.
struct Game {
    Game()
    {
        app.seed(7);
        app.setRecording(true);
        form->FormCreate();
    }
    testsupport::GameFolder folder;
    platform::headless::HeadlessApplication app;
    std::unique_ptr<TForm1> form = std::make_unique<TForm1>(app);
};

// What a stretch of play showed and did: every picture presented with its
// time, and the score, mode, hits and inputs dropped at its end.
struct Trace {
    std::vector<std::pair<Millis, std::uint64_t>> presents;
    std::int64_t point = 0, mode = 0, hits = 0;
    int dropped = 0;
    // Whether the game did the same; inputs dropped are compared apart.
    bool operator==(const Trace& o) const
    {
        return presents == o.presents && point == o.point && mode == o.mode && hits == o.hits;
    }
    // As a failure prints it: the fields, and the pictures by number and
    // last time (a differing picture shows as a differing count or time).
    friend void PrintTo(const Trace& t, std::ostream* os)
    {
        *os << "{" << t.presents.size() << " pictures, the last at "
            << (t.presents.empty() ? Millis(0) : t.presents.back().first) << " ms; point " << t.point << ", mode "
            << t.mode << ", hits " << t.hits << ", " << t.dropped << " inputs dropped}";
    }
};

Trace traceOf(Game& g)
{
    Trace t;
    for (const auto& p : g.app.form().presents())
        t.presents.emplace_back(p.at, p.hash);
    t.point = g.form->point;
    t.mode = g.form->mode;
    t.hits = g.form->dat[picotam::kDatHits];
    t.dropped = g.app.droppedInputs();
    return t;
}

// A stage, brought up in a fresh game, then one input 10 ms later, then
// play for 4 s.
using StageSetup = std::function<void(Game&)>;
using Input = std::function<void(Game&, Millis at)>;

Trace play(const StageSetup& setup, const Input& input)
{
    Game g;
    setup(g);
    const Millis at = g.app.now() + 10;
    if (input)
        input(g, at);
    g.app.runUntil(at + 4000);
    return traceOf(g);
}

// The hammer board before the start, and with the meter running (the hit
// button in view); the six practice stages.
void atStart(Game&) { }
// The strike comes before the meter's first tick: full power, onto slot 1,
// where the deal put the miss.
void meterRunning(Game& g)
{
    g.app.scriptRandom(picotam::DrawDeal, {0, 1, 2, 3, 4, 5});
    g.app.clickAt(100, *g.form->BitBtn1);
    g.app.runUntil([&g] { return g.form->BitBtn2->visible() && g.form->BitBtn2->top() < 360; }, 2000);
}
void practice(Game& g, int n)
{
    static constexpr void (TForm1::*kEntries[])() = {&TForm1::N2Click, &TForm1::N3Click, &TForm1::N4Click,
                                                     &TForm1::N5Click, &TForm1::N6Click, &TForm1::N7Click};
    g.app.at(10, [&g, n] { (g.form.get()->*kEntries[n - 1])(); });
    g.app.runUntil(500);
}

struct KeyCase {
    const char* stage;
    StageSetup setup;
    std::vector<Key> keys;
    Input click;  // what each of those keys must do
};

// The centre of a control of stage n, as the game's own table has it.
Input pressControl(int n, std::size_t k)
{
    return [n, k](Game& g, Millis at) {
        const picotam::PressArea a = g.form->miniGames[std::size_t(n)].controls()[k];
        g.app.pressAt(at, (a.left + a.right) / 2, (a.top + a.bottom) / 2);
    };
}

std::vector<KeyCase> keyCases()
{
    std::vector<KeyCase> cases = {
        {"the board before the start",
         atStart,
         {Key::Space, Key::Enter},
         [](Game& g, Millis at) { g.app.clickAt(at, *g.form->BitBtn1); }},
        {"the board with the meter running",
         meterRunning,
         {Key::Space, Key::Enter},
         [](Game& g, Millis at) { g.app.clickAt(at, *g.form->BitBtn2); }},
    };
    const char* names[] = {
        "", "ring roulette", "rock-paper-scissors", "picture reel", "plane launch", "high-low cards", "dice track"};
    const Key digits[] = {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5, Key::Digit6, Key::Digit7};
    for (int n = 1; n <= 6; ++n) {
        const StageSetup setup = [n](Game& g) { practice(g, n); };
        const std::size_t controls = n == 2 || n == 5 ? 3 : n == 4 ? 7 : 1;
        for (std::size_t k = 0; k < controls; ++k) {
            std::vector<Key> keys =
                controls == 1 ? std::vector<Key>{Key::Space, Key::Enter} : std::vector<Key>{digits[k]};
            cases.push_back({names[n], setup, keys, pressControl(n, k)});
        }
    }
    return cases;
}

TEST(Keys, EachKeyOfAStagePressesWhatAClickAtItsControlDoesAndNoOtherKeyPressesAnything)
{
    for (const KeyCase& c : keyCases()) {
        SCOPED_TRACE(c.stage);
        const Trace clicked = play(c.setup, c.click);
        const Trace idle = play(c.setup, nullptr);
        ASSERT_NE(clicked, idle) << "the click itself does nothing here";
        for (const Key key : c.keys) {
            SCOPED_TRACE(int(key));
            EXPECT_EQ(play(c.setup, [key](Game& g, Millis at) { g.app.keyAt(at, key); }), clicked);
        }
    }
    // Keys outside a stage's table press nothing there.
    const struct {
        const char* stage;
        StageSetup setup;
        std::vector<Key> taken;
    } stages[] = {
        {"the board", atStart, {Key::Space, Key::Enter}},
        {"ring roulette", [](Game& g) { practice(g, 1); }, {Key::Space, Key::Enter}},
        {"rock-paper-scissors", [](Game& g) { practice(g, 2); }, {Key::Digit1, Key::Digit2, Key::Digit3}},
        {"plane launch",
         [](Game& g) { practice(g, 4); },
         {Key::Digit1, Key::Digit2, Key::Digit3, Key::Digit4, Key::Digit5, Key::Digit6, Key::Digit7}},
        {"high-low cards", [](Game& g) { practice(g, 5); }, {Key::Digit1, Key::Digit2, Key::Digit3}},
    };
    for (const auto& s : stages) {
        SCOPED_TRACE(s.stage);
        const Trace idle = play(s.setup, nullptr);
        for (const Key key : kEveryKey) {
            if (std::find(s.taken.begin(), s.taken.end(), key) != s.taken.end())
                continue;
            SCOPED_TRACE(int(key));
            EXPECT_EQ(play(s.setup, [key](Game& g, Millis at) { g.app.keyAt(at, key); }), idle);
        }
    }
}

// While the window is disabled (a hand chosen, its second of waiting) a key
// is dropped, as a click would be.
TEST(Keys, AKeyWhileTheWindowIsDisabledDoesNothing)
{
    const StageSetup janken = [](Game& g) { practice(g, 2); };
    const Trace once = play(janken, [](Game& g, Millis at) { g.app.keyAt(at, Key::Digit1); });
    const Trace twice = play(janken, [](Game& g, Millis at) {
        g.app.keyAt(at, Key::Digit1);
        g.app.keyAt(at + 200, Key::Digit3);
    });
    EXPECT_EQ(twice.presents, once.presents);
    EXPECT_EQ(twice.point, once.point);
    EXPECT_EQ(twice.dropped, once.dropped + 1);
}

// From start-up to the end of all six mini-games, each entered by the
// hammer: Space starts and strikes (at full power, before the meter's
// first tick, onto slot 1 where the deal put the face), and each game is
// played by its keys, pressed while its stage takes them. No press and no
// click is sent.
TEST(Keys, AWholeGameByKeysAlone)
{
    Game g;
    auto& app = g.app;
    TForm1& f = *g.form;
    const Key playKey[] = {Key::Space, Key::Space, Key::Digit1, Key::Space, Key::Digit1, Key::Digit1, Key::Space};
    auto hitInView = [&] { return f.BitBtn2->visible() && f.BitBtn2->enabled() && f.BitBtn2->top() < 360; };
    // Each turn's deal puts its face into slot 1 (the next deal is made as
    // the turn before ends). Rounds end at the first key: the player's rock
    // beats scissors, and the second card is higher than the first.
    for (int face = 1; face <= 6; ++face) {
        std::vector<int> deal{face};
        for (int other = 0; other <= 6 && deal.size() < 6; ++other)
            if (other != face)
                deal.push_back(other);
        app.scriptRandom(picotam::DrawDeal, deal);
    }
    app.scriptRandom(picotam::DrawHand, {1});
    app.scriptRandom(picotam::DrawCard1, {0});
    app.scriptRandom(picotam::DrawCard2, {5});
    app.scriptRandom(picotam::DrawDie, std::vector<int>(12, 5));
    app.keyAt(100, Key::Space);  // the start button
    for (int face = 1; face <= 6; ++face) {
        SCOPED_TRACE(face);
        ASSERT_TRUE(app.runUntil(hitInView, app.now() + 5000));
        // The strike's handler plays the whole mini-game inside it: its key
        // is sent once the stage is up (the puck's flight and a second on).
        // The dice track takes a roll after each move until the goal.
        const Millis struck = app.now() + 1;
        app.keyAt(struck, Key::Space);
        bool entered = false;
        app.at(struck + 2400, [&, face] { entered = f.mode == 10 + face && app.form().enabled(); });
        std::function<void(Millis)> playAt = [&, face](Millis t) {
            app.at(t, [&, face, t] {
                if (f.mode != 10 + face)
                    return;
                if (app.form().enabled())
                    app.keyAt(app.now(), playKey[face]);
                playAt(t + 500);
            });
        };
        playAt(struck + 2500);
        ASSERT_TRUE(app.runUntil([&] { return f.dat[picotam::kDatHits] == face && f.mode == picotam::kHammerGame; },
                                 app.now() + 60000))
            << "the game did not end";
        EXPECT_TRUE(entered) << "the game was not entered, or its stage took no key";
    }
    EXPECT_EQ(f.dat[picotam::kDatHits], 6);
    EXPECT_EQ(app.droppedInputs(), 0);
}

// What a screen reader is told at start-up, and the buttons' names.
TEST(Keys, ScreenReadersHearTheBoardItsKeysAndTheNumbersAtStartUp)
{
    Game g;
    auto& w = g.app.form();
    EXPECT_EQ(w.boardName(), "ハンマーゲーム");
    EXPECT_NE(w.boardDescription().find("スペース"), std::string::npos);
    EXPECT_EQ(w.buttons()[0]->name(), "スタート");
    EXPECT_EQ(w.buttons()[1]->name(), "打つ");
    EXPECT_EQ(w.announcements(), std::vector<std::string>{"ハンマーゲーム。" + w.boardDescription() + "。" +
                                                          points(kStartScore) + "。ヒット 0"})
        << "start-up is one utterance: the board, its keys, the score and the hits";
    practice(g, 2);
    EXPECT_EQ(w.boardName(), "じゃんけん");
    EXPECT_EQ(w.announcements().back(), "じゃんけん。" + w.boardDescription());
}

// One hammer turn for each face, struck by keys (Space before the meter's
// first tick: full power, onto slot 1, where the deal put the face) and
// played by keys: every utterance from the strike until the hit button is
// back, in order. Each is what happened from one key until the game waited
// for the next, joined; a repeat (two ties) is said again.
struct SpokenTurn {
    const char* stage;
    int face;
    std::vector<std::pair<picotam::Draw, std::vector<int>>> draws;
    Key key;  // pressed whenever the stage takes keys
    std::vector<std::string> spoken;
};

std::vector<int> roll(int last)
{
    std::vector<int> pictures(picotam::kRollPictures, 0);  // the die shows its pictures, the last one counts
    pictures.back() = last;
    return pictures;
}

TEST(Keys, ATurnOfEachStageSaysWhatHappenedOnceAndInOrder)
{
    using picotam::kPrizeChanges;
    const std::string back = "ハンマーゲーム。ヒット 1。打てます";
    std::vector<int> dice = roll(3);
    for (int last : {5, 5})
        for (int p : roll(last))
            dice.push_back(p);
    const SpokenTurn turns[] = {
        {"a miss", 0, {}, Key::Space, {"はずれ。" + points(kStartScore - picotam::kMissCost) + "。ヒット 1。打てます"}},
        {"ring roulette",
         1,
         {{picotam::DrawRingSteps, {0}}, {picotam::DrawRingFace, {1}}},
         Key::Space,
         {"ルーレット。スペースかエンターでスタート",
          "プラス 50。" + points(kStartScore + kPrizeChanges[1]) + "。" + back}},
        {"rock-paper-scissors, two ties then a win",
         2,
         {{picotam::DrawHand, {0, 0, 1}}},
         Key::Digit1,
         {"じゃんけん。1 グー、2 チョキ、3 パー", "相手 グー。あいこ", "相手 グー。あいこ",
          "相手 チョキ。勝ち。" + points(kStartScore + picotam::stake(0)) + "。" + back}},
        {"picture reel",
         3,
         {{picotam::DrawReelStop, {1}}},
         Key::Space,
         {"スロット。スペースかエンターでスタート",
          "セブン、セブン、セブン。" + points(kStartScore + picotam::kReelPayouts[1].change) + "。" + back}},
        {"plane launch",
         4,
         {{picotam::DrawPlaneFace, {3}}},
         Key::Digit3,
         {"ひこうき。1 から 7 で、左から飛行機を飛ばします",
          "飛行機 3。マイナス 10。" + points(kStartScore + kPrizeChanges[3]) + "。" + back}},
        {"high-low cards, a wrong guess",
         5,
         {{picotam::DrawCard1, {2}}, {picotam::DrawCard2, {1}}},
         Key::Digit1,
         {"ハイ＆ロー。1 ハイ、2 同じ、3 ロー。最初のカード 3",
          "次のカード 2。はずれ。" + points(kStartScore - picotam::kWrongCost) + "。" + back}},
        {"dice track, three rolls to the goal",
         6,
         {{picotam::DrawDie, dice}, {picotam::DrawDiceFace, {0, 4}}},
         Key::Space,
         {"すごろく。スペースかエンターでサイコロを振ります",
          "サイコロ 4。4 マス目。プラス 10。" + points(kStartScore + kPrizeChanges[0]),
          "サイコロ 6。10 マス目。マイナス 50。" + points(kStartScore + kPrizeChanges[0] + kPrizeChanges[4]),
          "サイコロ 6。ゴール。" + back}},
    };
    for (const SpokenTurn& t : turns) {
        SCOPED_TRACE(t.stage);
        Game g;
        auto& app = g.app;
        TForm1& f = *g.form;
        std::vector<int> deal{t.face};
        for (int other = 0; deal.size() < 6; ++other)
            if (other != t.face)
                deal.push_back(other);
        app.scriptRandom(picotam::DrawDeal, deal);
        for (const auto& [use, values] : t.draws)
            app.scriptRandom(use, values);
        auto hitInView = [&] { return f.BitBtn2->visible() && f.BitBtn2->enabled() && f.BitBtn2->top() < 360; };
        app.keyAt(100, Key::Space);
        ASSERT_TRUE(app.runUntil(hitInView, 5000));
        const std::vector<std::string> started = app.form().announcements();
        ASSERT_FALSE(started.empty());
        EXPECT_EQ(started.back(), "打てます") << "the hit button in view is said";
        // The stage's key goes in whenever the stage waits for it.
        const Millis struck = app.now() + 1;
        app.keyAt(struck, Key::Space);
        std::function<void(Millis)> playAt = [&](Millis at) {
            app.at(at, [&, at] {
                if (f.dat[picotam::kDatHits] == 1 && hitInView())
                    return;  // the turn is over
                if (f.mode != picotam::kHammerGame && app.form().enabled())
                    app.keyAt(app.now(), t.key);
                playAt(at + 500);
            });
        };
        playAt(struck + 500);
        ASSERT_TRUE(
            app.runUntil([&] { return f.dat[picotam::kDatHits] == 1 && f.mode == picotam::kHammerGame && hitInView(); },
                         app.now() + 60000))
            << "the turn did not end";
        const auto& all = app.form().announcements();
        EXPECT_EQ(std::vector<std::string>(all.begin() + std::ptrdiff_t(started.size()), all.end()), t.spoken);
    }
}

// The score reset says the score and the hits even when neither changes.
TEST(Keys, TheScoreResetIsSaidEvenWhenNothingChanges)
{
    Game g;
    g.app.menuAt(10, *g.form->N20);
    g.app.runUntil(100);
    EXPECT_EQ(g.app.form().announcements().back(), "ヒット 0。" + points(kStartScore));
}

}  // namespace
