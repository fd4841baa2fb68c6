// Recorded games: a game taken down as it is played replays to the same
// frames and sounds, a replay that goes another way says where, and the
// golden games in tests/data/replays still play as their logs say.
//
// PICOTAM_UPDATE_REPLAYS=1 writes each golden game's log anew (after a
// picture or a rule was changed on purpose); git diff then shows what moved.
#include "tests/support/game_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "platform/recording.h"

namespace {

using platform::Key;
using platform::Millis;
using platform::headless::HeadlessApplication;
namespace recording = platform::recording;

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

// Replays text on a fresh game; its log.
std::vector<std::string> replay(const std::string& text)
{
    Game g;
    g.app.replay(recording::read(text));
    g.app.keepLog();
    g.form->FormCreate();
    g.app.runUntil(platform::kForever);
    EXPECT_TRUE(g.app.terminated()) << "the replay did not end";
    return g.app.log();
}

// Where two logs first part, for a failure's message.
std::string firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want)
{
    std::size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i])
        ++i;
    if (i == got.size() && i == want.size())
        return "the same";
    return "first difference at log line " + std::to_string(i + 1) +
           ":\n  replayed: " + (i < got.size() ? got[i] : "(the end)") +
           "\n  expected: " + (i < want.size() ? want[i] : "(the end)");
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
    EXPECT_EQ(again, log) << firstDifference(again, log);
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

TEST_F(Replay, ARecordingThatEndsBeforeADealEndsTheGameThere)
{
    // The column's faces are drawn until each differs from those above it:
    // past the recording's end the draws must still let that loop finish.
    Game played;
    played.app.record();
    played.form->FormCreate();
    playAtRandom(played, 3, 20'000);
    std::vector<recording::Event> events = played.app.recorder()->events();
    const auto deal = std::find_if(events.begin(), events.end(), [](const recording::Event& e) {
        return e.kind == recording::Kind::Random && e.b == picotam::DrawDeal;
    });
    ASSERT_NE(deal, events.end()) << "the player never started a spin";
    events.erase(deal, events.end());
    replay(recording::write(events));  // ends, rather than drawing the same face forever
}

TEST_F(Replay, TheGoldenGamesPlayAsTheirLogsSay)
{
    const bool update = std::getenv("PICOTAM_UPDATE_REPLAYS") != nullptr;
    int games = 0;
    for (const auto& entry : testsupport::fs::directory_iterator(kGoldenGames)) {
        if (entry.path().extension() != ".rec")
            continue;
        ++games;
        SCOPED_TRACE(entry.path().filename().string());
        const std::vector<std::string> log = replay(testsupport::readFile(entry.path()));
        testsupport::fs::path expected = entry.path();
        expected.replace_extension(".log");
        std::string text;
        for (const std::string& line : log)
            text += line + "\n";
        if (update) {
            testsupport::writeFile(expected, text);
            continue;
        }
        std::vector<std::string> want;
        std::istringstream lines(testsupport::readFile(expected));
        for (std::string line; std::getline(lines, line);)
            want.push_back(line);
        EXPECT_EQ(log, want) << firstDifference(log, want);
    }
    EXPECT_GT(games, 0) << "no recordings in " << kGoldenGames;
}

// Makes the golden games anew (their recordings; the logs come from
// PICOTAM_UPDATE_REPLAYS=1 after): run with --gtest_also_run_disabled_tests.
TEST_F(Replay, DISABLED_MakeTheGoldenGames)
{
    for (const unsigned seed : {3u, 5u, 8u}) {
        Game played;
        played.app.record();
        played.form->FormCreate();
        playAtRandom(played, seed, 150'000);
        const testsupport::fs::path path = kGoldenGames / ("random-player-" + std::to_string(seed) + ".rec");
        testsupport::writeFile(path, recording::write(played.app.recorder()->events()));
        EXPECT_EQ(recording::read(testsupport::readFile(path)), played.app.recorder()->events()) << path;
    }
}

}  // namespace
