// Recorded games: a game taken down as it is played replays to the same
// frames and sounds, a replay that goes another way says where, and the
// golden games in tests/data/replays still play as their logs say.
//
// PICOTAM_UPDATE_REPLAYS=1 writes each golden game's log anew (after a
// picture or a rule was changed on purpose); git diff then shows what moved.
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <sstream>

#include "platform/recording.h"
#include "tests/support/golden_player.h"

namespace {

using picotam::gameOfMode;
using picotam::hammerMode;
using picotam::kMiniGames;
using platform::Key;
using platform::Millis;
using platform::headless::HeadlessApplication;
using testsupport::Player;
namespace recording = platform::recording;
using recording::Kind;

const testsupport::fs::path kGoldenGames =
    testsupport::fs::path(PICOTAM_ASSETS_DIR) / ".." / "tests" / "data" / "replays";

// A game on its own headless backend, in the current folder.
struct Game {
    HeadlessApplication app;
    std::unique_ptr<picotam::TForm1> form = std::make_unique<picotam::TForm1>(app);
};

// A player who plays for `length` ms, seeded: keys, presses anywhere, the
// picture buttons, and now and then the score reset; then the game is
// ended (a close of the window may be refused in the middle of a stage).
void playAtRandom(Game& g, unsigned seed, Millis length)
{
    std::mt19937 player(seed);
    const auto pick = [&player](int n) { return int(player() % unsigned(n)); };
    // Input goes on after length: a stage that waits for the player when
    // time is up still gets its answer.
    for (Millis at = 300; at < length + 120'000; at += 150 + pick(900)) {
        switch (pick(10)) {
        case 0:
        case 1:
        case 2: g.app.keyAt(at, pick(2) == 0 ? Key::Space : Key::Enter); break;
        case 3:
        case 4: g.app.keyAt(at, Key(int(Key::Digit1) + pick(7))); break;
        case 5:
        case 6: g.app.pressAt(at, pick(320), pick(360)); break;
        case 7: g.app.clickAt(at, *g.form->BitBtn1); break;
        case 8: g.app.clickAt(at, *g.form->BitBtn2); break;
        default:
            if (pick(4) == 0)
                g.app.menuAt(at, *g.form->N20);
            else
                g.app.pressAt(at, pick(320), pick(360), platform::MouseButton::Right);
        }
    }
    g.app.runUntil(length);
    g.app.terminate();
}

// What a replayed game went through, as the game's own state showed it.
struct Coverage {
    // Mini-game n entered by a strike on its face and played until it
    // handed the board back to the hammer game.
    std::array<int, kMiniGames + 1> endedAfterStrike{};
    int starts = 0;
    int strikes = 0;
    int misses = 0;               // strikes that opened no mini-game
    int missesAtAnotherCost = 0;  // of those with no reset in them, the ones that did not cost kMissCost
    int resetsInStrike = 0;       // score resets taken while a strike went on
    int resetsInStrikeGame = 0;   // of those, the ones in the mini-game the strike opened
    int resetsNotToStart = 0;     // resets after which the score was not kStartScore
    std::int32_t lowestScore = picotam::kStartScore;
    std::map<Kind, int> inputs;                // the recording's inputs, by kind
    std::map<Kind, int> refusedWhileDisabled;  // inputs refused while the window was disabled
    std::map<Kind, int> refusedWhileEnabled;   // and with it enabled (a hidden button, a closed menu, ...)
    bool closedByPlayer = false;
};

// Watches a game as it replays events: wraps the handlers the window calls
// and looks after every event it hands over.
class Watcher {
public:
    Watcher(HeadlessApplication& app, picotam::TForm1& form, const std::vector<recording::Event>& events,
            Coverage& seen)
        : app_(app), form_(form), seen_(seen)
    {
        for (const recording::Event& e : events) {
            if (!e.delivered())
                continue;
            delivered_.push_back(e);
            if (e.kind != Kind::Tick)
                ++seen_.inputs[e.kind];
        }
        platform::Form& window = form.form();
        window.onMouseDown = [this, inner = window.onMouseDown](platform::MouseButton b, int x, int y) {
            see();
            inner(b, x, y);
            see();
        };
        window.onKey = [this, inner = window.onKey](Key key) {
            see();
            inner(key);
            see();
        };
        form.BitBtn1->onClick = [this, inner = form.BitBtn1->onClick] {
            ++seen_.starts;
            inner();
        };
        form.BitBtn2->onClick = [this, inner = form.BitBtn2->onClick] { strike(inner); };
        form.N20->onClick = [this, inner = form.N20->onClick] {
            inner();
            if (striking_) {
                ++seen_.resetsInStrike;
                seen_.resetsInStrikeGame += gameOfMode(form_.mode) != 0 ? 1 : 0;
                resetInStrike_ = true;
            }
            seen_.resetsNotToStart += form_.point != picotam::kStartScore ? 1 : 0;
            see();
        };
        app.afterEach = [this] { afterEach(); };
    }

private:
    void see()
    {
        const std::int32_t m = form_.mode;
        const int game = gameOfMode(m);
        if (game != 0 && m == hammerMode(game))
            struckGame_ = game;
        const int before = gameOfMode(mode_);
        if (before != 0 && mode_ == hammerMode(before) && m == picotam::kHammerGame)
            ++seen_.endedAfterStrike[std::size_t(before)];
        mode_ = m;
        seen_.lowestScore = std::min(seen_.lowestScore, form_.point);
    }

    void strike(const std::function<void()>& hit)
    {
        ++seen_.strikes;
        see();
        const std::int32_t before = form_.point;
        striking_ = true;
        resetInStrike_ = false;
        struckGame_ = 0;
        hit();
        striking_ = false;
        see();
        if (struckGame_ == 0 && !app_.terminated()) {
            ++seen_.misses;
            if (!resetInStrike_ && form_.point != before - picotam::kMissCost)
                ++seen_.missesAtAnotherCost;
        }
    }

    void afterEach()
    {
        see();
        // The first look after an event that handed over no other: a
        // refused input calls no handler, so the window is as it found it.
        if (app_.dispatched() == looked_)
            return;
        looked_ = app_.dispatched();
        const recording::Event& event = delivered_[std::size_t(looked_ - 1)];
        if (app_.droppedInputs() != dropped_) {
            dropped_ = app_.droppedInputs();
            ++(app_.form().enabled() ? seen_.refusedWhileEnabled : seen_.refusedWhileDisabled)[event.kind];
        } else if (event.kind == Kind::Close && app_.terminated()) {
            seen_.closedByPlayer = true;
        }
    }

    HeadlessApplication& app_;
    picotam::TForm1& form_;
    Coverage& seen_;
    std::vector<recording::Event> delivered_;
    std::int32_t mode_ = 0;
    int dropped_ = 0;
    std::uint64_t looked_ = 0;
    bool striking_ = false;
    bool resetInStrike_ = false;
    int struckGame_ = 0;
};

// Replays text on a fresh game; its log. With seen, watches what the game
// goes through.
std::vector<std::string> replay(const std::string& text, Coverage* seen = nullptr)
{
    Game g;
    const std::vector<recording::Event> events = recording::read(text);
    std::unique_ptr<Watcher> watcher;
    if (seen != nullptr)
        watcher = std::make_unique<Watcher>(g.app, *g.form, events, *seen);
    g.app.replay(events);
    g.app.keepLog();
    g.form->FormCreate();
    g.app.runUntil(platform::kForever);
    EXPECT_TRUE(g.app.terminated()) << "the replay did not end";
    return g.app.log();
}

// Where two logs of the recording text first part, for a failure's message.
std::string whereTheyPart(const std::vector<std::string>& got, const std::vector<std::string>& want,
                          const std::string& text, std::string_view game)
{
    const auto difference = recording::firstDifference(got, want, recording::read(text));
    return difference ? recording::describe(*difference, "the headless backend", game) : "the same";
}

class Replay : public ::testing::Test {
protected:
    testsupport::GameFolder folder;
};

TEST_F(Replay, AGameTakenDownAsItIsPlayedReplaysToTheSameFramesAndSounds)
{
    Game played;
    played.app.record();
    played.app.keepLog();
    played.form->FormCreate();
    playAtRandom(played, 7, 90'000);
    const std::string text = recording::write(played.app.recorder()->events());

    // A whole game: strikes, mini-games, their sounds, a reset.
    const std::vector<std::string>& log = played.app.log();
    EXPECT_GT(played.app.form().presentCount(), 500);
    EXPECT_GT(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.find(" sound once ") != std::string::npos; }),
              20);
    EXPECT_NE(text.find(" command "), std::string::npos);
    const std::vector<std::string> again = replay(text);
    EXPECT_EQ(again, log) << whereTheyPart(again, log, text, "a game taken down as it was played");
}

TEST_F(Replay, AReplayThatGoesAnotherWaySaysWhereInTheRecording)
{
    Game played;
    played.app.record();
    played.form->FormCreate();
    playAtRandom(played, 11, 20'000);
    std::vector<recording::Event> events = played.app.recorder()->events();

    // The first draw of the column's faces, said to be over another range.
    std::size_t draw = 0;
    while (draw < events.size() && events[draw].kind != recording::Kind::Random)
        ++draw;
    ASSERT_LT(draw, events.size());
    events[draw].a += 1;
    try {
        replay(recording::write(events));
        ADD_FAILURE() << "a replay went another way without a word";
    } catch (const recording::Diverged& error) {
        EXPECT_NE(std::string(error.what()).find("line " + std::to_string(draw + 2) + " ("), std::string::npos)
            << error.what();
    }
}

// ------------------------------------------------------------ golden games

// How long a scripted player may take over its game.
constexpr Millis kPlayerLimit = 900'000;

// A golden game made by a scripted player (Player), and what its name
// promises, checked on every replay of it.
struct ScriptedGame {
    const char* name;
    // Plays the game on g (recording) until the player closes the window.
    std::function<void(Game& g)> play;
    // EXPECTs that the replay went through what the name says.
    std::function<void(const Coverage& seen)> covers;
};

int times(const std::map<Kind, int>& counts, Kind kind)
{
    const auto it = counts.find(kind);
    return it == counts.end() ? 0 : it->second;
}

void playedEveryMinigameAfterAStrike(const Coverage& seen)
{
    for (int n = 1; n <= kMiniGames; ++n)
        EXPECT_GE(seen.endedAfterStrike[std::size_t(n)], 1)
            << "mini-game " << n << " was not played to its end after a strike on its face";
}

void closedByThePlayer(const Coverage& seen)
{
    EXPECT_TRUE(seen.closedByPlayer) << "the game does not end with the player closing the window";
}

// Plays with the player until it closes the window.
void playOut(Player& player)
{
    ASSERT_TRUE(player.play(kPlayerLimit)) << "the player did not finish its game in " << kPlayerLimit << " ms";
}

const std::vector<ScriptedGame>& scriptedGames()
{
    static const std::vector<ScriptedGame> games{
        {"every-minigame-by-keys",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Keys, 1);
             player.aims = {1, 2, 3, 4, 5, 6};
             playOut(player);
         },
         [](const Coverage& seen) {
             playedEveryMinigameAfterAStrike(seen);
             EXPECT_GT(times(seen.inputs, Kind::Key), 0) << "no keys";
             for (const Kind mouse : {Kind::Press, Kind::Click, Kind::Command})
                 EXPECT_EQ(times(seen.inputs, mouse), 0) << "the keys alone play this game";
             closedByThePlayer(seen);
         }},
        {"every-minigame-by-presses-and-clicks",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Mouse, 2);
             player.aims = {6, 5, 4, 3, 2, 1};
             playOut(player);
         },
         [](const Coverage& seen) {
             playedEveryMinigameAfterAStrike(seen);
             EXPECT_EQ(times(seen.inputs, Kind::Key), 0) << "the mouse alone plays this game";
             EXPECT_GT(times(seen.inputs, Kind::Press), 0) << "no presses on the board";
             EXPECT_GT(times(seen.inputs, Kind::Click), 0) << "no clicks of a picture button";
             closedByThePlayer(seen);
         }},
        {"miss-to-negative-score",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Mouse, 3);
             // The miss face, again and again until the score is below zero.
             player.extra = [&] {
                 if (player.aims.empty() && g.form->point >= 0)
                     player.aims.push_back(0);
                 return false;
             };
             playOut(player);
         },
         [](const Coverage& seen) {
             EXPECT_GT(seen.misses, 0) << "no strike landed on the miss face";
             EXPECT_EQ(seen.missesAtAnotherCost, 0) << "a miss did not cost kMissCost (" << picotam::kMissCost << ")";
             EXPECT_LT(seen.lowestScore, 0) << "the score never went below zero";
             closedByThePlayer(seen);
         }},
        {"score-reset-during-strikes",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Keys, 4);
             player.aims = {0, 0, 0, 2};
             // The score reset while the puck flies (the third strike) and
             // while it lies on its slot (the second).
             player.onStrike = [&](int, Millis at) {
                 if (player.strikes() == 2)
                     g.app.menuAt(at + 700, *g.form->N20);
                 if (player.strikes() == 3)
                     g.app.menuAt(at + 100, *g.form->N20);
             };
             // And once in the mini-game the strike opened, before playing it.
             Millis resetAt = 0;
             player.extra = [&] {
                 if (resetAt == 0 && gameOfMode(g.form->mode) != 0 && g.app.form().enabled())
                     resetAt = player.command(*g.form->N20, player.react(200, 400));
                 return resetAt != 0 && player.now() <= resetAt + 100;
             };
             playOut(player);
         },
         [](const Coverage& seen) {
             EXPECT_GT(seen.resetsInStrike - seen.resetsInStrikeGame, 0)
                 << "no score reset while a strike's puck flew or lay";
             EXPECT_GT(seen.resetsInStrikeGame, 0) << "no score reset in the mini-game a strike opened";
             EXPECT_EQ(seen.resetsNotToStart, 0)
                 << "a score reset did not set the score to kStartScore (" << picotam::kStartScore << ")";
             closedByThePlayer(seen);
         }},
        {"input-refused-while-window-disabled",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Keys, 5);
             player.aims = {1, 4, 3, 2};
             // Impatient: while a mini-game runs with the window disabled,
             // one input of each kind in turn.
             int pokes = 0;
             Millis nextPoke = 0;
             player.extra = [&] {
                 if (gameOfMode(g.form->mode) == 0 || g.app.form().enabled() || player.now() < nextPoke)
                     return false;
                 nextPoke = player.now() + 350;
                 switch (pokes++ % 5) {
                 case 0: player.key(Key::Digit1, 10); break;
                 case 1: player.press(160, 120, 10); break;
                 case 2: player.click(*g.form->BitBtn2, 10); break;
                 case 3: player.command(*g.form->N20, 10); break;
                 default: player.close(10);
                 }
                 return false;
             };
             playOut(player);
         },
         [](const Coverage& seen) {
             const std::pair<Kind, const char*> kinds[] = {{Kind::Key, "key"},
                                                           {Kind::Press, "press"},
                                                           {Kind::Click, "click"},
                                                           {Kind::Command, "command"},
                                                           {Kind::Close, "close"}};
             for (const auto& [kind, what] : kinds)
                 EXPECT_GT(times(seen.refusedWhileDisabled, kind), 0)
                     << "no " << what << " refused while the window was disabled";
             closedByThePlayer(seen);
         }},
        {"close-refused-in-a-minigame",
         [](Game& g) {
             Player player(g.app, *g.form, Player::Hands::Mouse, 6);
             player.aims = {5};
             // The window cannot be closed while a strike's mini-game holds
             // the board: the player tries, then plays it out.
             Millis closeAt = 0;
             player.extra = [&] {
                 if (closeAt == 0 && gameOfMode(g.form->mode) != 0 && g.app.form().enabled())
                     closeAt = player.close(player.react(200, 400));
                 return closeAt != 0 && player.now() <= closeAt + 100;
             };
             playOut(player);
         },
         [](const Coverage& seen) {
             EXPECT_GT(times(seen.refusedWhileEnabled, Kind::Close), 0) << "no close refused in a mini-game";
             EXPECT_GE(seen.endedAfterStrike[5], 1) << "the mini-game was not played to its end";
             closedByThePlayer(seen);
         }},
        {"start-up-then-close",
         [](Game& g) {
             g.app.paintAt(40);                // the window asks for its picture as it first shows
             g.app.keyAt(350, Key::Digit3);    // no key of the hammer board
             g.app.pressAt(700, 100, 150);     // on the column
             g.app.menuAt(1000, *g.form->N2);  // the practice menu, never enabled
             g.app.paintAt(2000);
             Player player(g.app, *g.form, Player::Hands::Mouse, 7);
             player.notBefore = 1300;  // then the start, the spin and a close while the meter runs
             playOut(player);
         },
         [](const Coverage& seen) {
             EXPECT_EQ(seen.starts, 1) << "the start button was not pressed once";
             EXPECT_GE(times(seen.inputs, Kind::Paint), 1) << "the window never asked for its picture";
             EXPECT_EQ(seen.strikes, 0) << "a strike in the start-up game";
             EXPECT_EQ(seen.lowestScore, picotam::kStartScore)
                 << "the score moved from kStartScore (" << picotam::kStartScore << ")";
             EXPECT_GT(times(seen.refusedWhileEnabled, Kind::Command), 0)
                 << "the practice menu, never enabled, took a command";
             closedByThePlayer(seen);
         }},
    };
    return games;
}

TEST_F(Replay, TheGoldenGamesPlayAsTheirLogsSay)
{
    const bool update = std::getenv("PICOTAM_UPDATE_REPLAYS") != nullptr;
    int games = 0;
    std::map<std::string, const ScriptedGame*> promised;
    for (const ScriptedGame& game : scriptedGames())
        promised[game.name] = &game;
    for (const auto& entry : testsupport::fs::directory_iterator(kGoldenGames)) {
        if (entry.path().extension() != ".rec")
            continue;
        ++games;
        SCOPED_TRACE(entry.path().filename().string());
        Coverage seen;
        const auto started = std::chrono::steady_clock::now();
        const std::string text = testsupport::readFile(entry.path());
        const std::vector<std::string> log = replay(text, &seen);
        std::cout
            << entry.path().filename().string() << ": replayed in "
            << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count()
            << " ms\n";
        if (const auto it = promised.find(entry.path().stem().string()); it != promised.end()) {
            it->second->covers(seen);
            promised.erase(it);
        }
        testsupport::fs::path expected = entry.path();
        expected.replace_extension(".log");
        if (update) {
            std::string logText;
            for (const std::string& line : log)
                logText += line + "\n";
            testsupport::writeFile(expected, logText);
            continue;
        }
        const std::vector<std::string> want = recording::lines(testsupport::readFile(expected));
        EXPECT_EQ(log, want) << whereTheyPart(log, want, text, entry.path().filename().string());
    }
    EXPECT_GT(games, 0) << "no recordings in " << kGoldenGames;
    for (const auto& [name, game] : promised)
        ADD_FAILURE() << "the golden game " << name << ".rec is missing from " << kGoldenGames;
}

// Makes the golden games anew (their recordings; the logs come from
// PICOTAM_UPDATE_REPLAYS=1 after): run with --gtest_also_run_disabled_tests.
// Each is replayed at once: it must give the frames and sounds of its
// playing and go through what its name says.
TEST_F(Replay, DISABLED_MakeTheGoldenGames)
{
    const auto keep = [](const std::string& name, const Game& played) {
        const testsupport::fs::path path = kGoldenGames / (name + ".rec");
        const std::string text = recording::write(played.app.recorder()->events());
        testsupport::writeFile(path, text);
        EXPECT_EQ(recording::read(testsupport::readFile(path)), played.app.recorder()->events()) << path;
        std::cout << path.filename().string() << ": " << text.size() << " bytes\n";
        return text;
    };
    for (const unsigned seed : {3u, 5u, 8u}) {
        Game played;
        played.app.record();
        played.form->FormCreate();
        playAtRandom(played, seed, 150'000);
        keep("random-player-" + std::to_string(seed), played);
    }
    for (const ScriptedGame& game : scriptedGames()) {
        SCOPED_TRACE(game.name);
        Game played;
        played.app.record();
        played.app.keepLog();
        played.form->FormCreate();
        game.play(played);
        const std::string text = keep(game.name, played);
        Coverage seen;
        const std::vector<std::string> again = replay(text, &seen);
        EXPECT_EQ(again, played.app.log()) << whereTheyPart(again, played.app.log(), text, game.name);
        game.covers(seen);
    }
}

}  // namespace
