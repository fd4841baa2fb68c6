// Recorded games in the real window. Every golden game (tests/data/replays)
// replays through the real program (--replay --log), under Qt's offscreen
// platform and under Xvfb, to the log its file says; a fault planted in the
// window alone is found at its frame, and the headless backend does not see
// it; a game played into the window and taken down replays to the log it
// gave as it was played, on the window and on the headless backend; a
// recording of another version, a damaged one and one the game parts from
// are refused by their line.
#include <signal.h>

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "platform/qt/qt_application.h"
#include "platform/recording.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/x11.h"
#include "tools/replay/headless_replay.h"

namespace {

namespace fs = std::filesystem;
namespace recording = platform::recording;
using testsupport::readFile;

const fs::path kAssets = PICOTAM_ASSETS_DIR;
const fs::path kGoldenGames = kAssets / ".." / "tests" / "data" / "replays";
// Where a failure leaves both backends' pictures of the frame two logs part at.
const fs::path kDifferences = PICOTAM_REPLAY_DIFFERENCES;

std::vector<fs::path> goldenGames()
{
    std::vector<fs::path> games;
    for (const auto& entry : fs::directory_iterator(kGoldenGames))
        if (entry.path().extension() == ".rec")
            games.push_back(entry.path());
    std::sort(games.begin(), games.end());
    return games;
}

std::vector<std::string> expectedLog(fs::path game)
{
    return recording::lines(readFile(game.replace_extension(".log")));
}

// The real program, in folder (a copy of the game's files), with the
// environment's settings over the test's own.
testsupport::ChildResult runProgram(const fs::path& folder, std::vector<std::string> args,
                                    std::vector<std::string> set = {})
{
    testsupport::ChildOptions options;
    options.cwd = folder;
    options.args = std::move(args);
    options.set = std::move(set);
    options.limit = std::chrono::minutes(5);
    return testsupport::runChild(PICOTAM_BINARY, options);
}

struct DesktopReplay {
    testsupport::ChildResult run;
    std::vector<std::string> log;
};

DesktopReplay replayOnDesktop(const fs::path& game, const fs::path& folder, const std::vector<std::string>& set)
{
    const fs::path log = folder / "desktop.log";
    fs::remove(log);
    DesktopReplay replay;
    replay.run = runProgram(folder, {"--replay", game.string(), "--log", log.string()}, set);
    if (fs::exists(log))
        replay.log = recording::lines(readFile(log));
    return replay;
}

// Where the desktop's log of game parts from want, for a failure: the frame,
// its time and what the game had been handed, and where the desktop's and
// the headless backend's pictures of that frame were written. Empty where
// the logs are the same.
std::string partsAt(const fs::path& game, const std::vector<std::string>& got, const std::vector<std::string>& want,
                    const fs::path& folder, const std::vector<std::string>& set)
{
    const std::string text = readFile(game);
    const std::optional<recording::Difference> difference =
        recording::firstDifference(got, want, recording::read(text));
    if (!difference)
        return {};
    const std::string name = game.filename().string();
    std::string said = recording::describe(*difference, "the desktop", name);
    fs::create_directories(kDifferences);
    const std::string frame = game.stem().string() + "-frame-" + std::to_string(difference->frame);
    const fs::path desktop = kDifferences / (frame + "-desktop.png");
    const fs::path headless = kDifferences / (frame + "-headless.png");
    runProgram(folder, {"--replay", game.string(), "--picture", std::to_string(difference->frame), desktop.string()},
               set);
    tools::replayOnHeadless(text, kAssets, difference->frame).picture.save(QString::fromStdString(headless.string()));
    return said + "\n  the pictures of that frame: " + desktop.string() + " (the desktop), " + headless.string() +
           " (the headless backend)";
}

// Every golden game through the real window on the platform set asks for.
void replayTheGoldenGames(const std::vector<std::string>& set)
{
    testsupport::AssetCopy folder("picotam-replay");
    const std::vector<fs::path> games = goldenGames();
    ASSERT_FALSE(games.empty()) << "no recordings in " << kGoldenGames;
    for (const fs::path& game : games) {
        SCOPED_TRACE(game.filename().string());
        const DesktopReplay replay = replayOnDesktop(game, folder.path(), set);
        EXPECT_TRUE(replay.run.exited && replay.run.status == 0) << replay.run.describe();
        const std::vector<std::string> want = expectedLog(game);
        EXPECT_TRUE(replay.log == want) << partsAt(game, replay.log, want, folder.path(), set);
        ::testing::Test::RecordProperty(game.stem().string() + "-ms", int(replay.run.took.count()));
    }
}

TEST(DesktopReplay, TheGoldenGamesGiveTheirLogsOffscreen) { replayTheGoldenGames({"QT_QPA_PLATFORM=offscreen"}); }

TEST(DesktopReplay, TheGoldenGamesGiveTheirLogsUnderXvfb)
{
    const testsupport::VirtualDisplay display;
    replayTheGoldenGames({"QT_QPA_PLATFORM=xcb", "DISPLAY=" + display.name()});
}

// PICOTAM_TEST_PLANT, read by the desktop backend alone: a timer that ticks
// one interval late, picture buttons one pixel right of their place.
TEST(DesktopReplay, AFaultPlantedInTheWindowAloneIsFoundAtItsFrame)
{
    testsupport::AssetCopy folder("picotam-planted");
    const fs::path game = goldenGames().front();
    const std::string name = game.filename().string();
    const std::vector<recording::Event> events = recording::read(readFile(game));
    const std::vector<std::string> want = expectedLog(game);
    const auto firstTick = std::find_if(events.begin(), events.end(),
                                        [](const recording::Event& e) { return e.kind == recording::Kind::Tick; });
    ASSERT_NE(firstTick, events.end());
    const auto timeOf = [](const std::string& line) { return std::stoll(line.substr(0, line.find(' '))); };

    for (const std::string plant : {"late-tick", "button-off-by-one"}) {
        SCOPED_TRACE(plant);
        const std::vector<std::string> set = {"QT_QPA_PLATFORM=offscreen", "PICOTAM_TEST_PLANT=" + plant};
        const DesktopReplay replay = replayOnDesktop(game, folder.path(), set);
        const std::optional<recording::Difference> difference = recording::firstDifference(replay.log, want, events);
        ASSERT_TRUE(difference.has_value()) << "the planted " << plant << " went unseen: " << replay.run.describe();
        if (plant == "late-tick") {
            // The first frame after the first tick, shown an interval late.
            EXPECT_GE(difference->at, firstTick->at) << difference->want;
            EXPECT_GT(timeOf(difference->got), timeOf(difference->want)) << difference->got;
        } else {
            // The first present's buttons, at 253 where they stand at 252.
            EXPECT_EQ(difference->frame, 1);
            EXPECT_NE(difference->got.find(" 253 296 "), std::string::npos) << difference->got;
            EXPECT_NE(difference->want.find(" 252 296 "), std::string::npos) << difference->want;
        }

        // What a failing test says: the frame, and where both pictures are.
        const std::string said = partsAt(game, replay.log, want, folder.path(), set);
        const std::string frame = std::to_string(difference->frame);
        std::string named = "the desktop's replay of ";
        named += name + " parts from the expected log at frame ";
        named += frame + " (";
        EXPECT_NE(said.find(named), std::string::npos) << said;
        for (const char* backend : {"desktop", "headless"}) {
            const fs::path picture = kDifferences / (game.stem().string() + "-frame-" + frame + "-" + backend + ".png");
            EXPECT_NE(said.find(picture.string()), std::string::npos) << said;
            EXPECT_EQ(QImage(QString::fromStdString(picture.string())).size(), QSize(320, 360)) << picture;
        }

        // The headless backend reads no such switch.
        ::setenv("PICOTAM_TEST_PLANT", plant.c_str(), 1);
        EXPECT_TRUE(tools::replayOnHeadless(readFile(game), kAssets).log == want);
        ::unsetenv("PICOTAM_TEST_PLANT");
    }
}

// A replay to watch ends cleanly when the window closes in the middle of it
// (an end request goes the same way as the close box): the game's handlers
// return without the recording, and nothing is said.
TEST(DesktopReplay, AReplayToWatchEndsWhenTheWindowClosesInTheMiddle)
{
    testsupport::AssetCopy folder("picotam-watch");
    testsupport::ChildOptions options;
    options.cwd = folder.path();
    options.args = {"--replay", goldenGames().front().string()};
    options.set = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy"};
    options.signal = SIGTERM;
    options.signalAfter = std::chrono::milliseconds(2500);
    const testsupport::ChildResult ended = testsupport::runChildren(PICOTAM_BINARY, {options}).front();
    EXPECT_TRUE(ended.exited && ended.status == 0 && ended.signalled) << ended.describe();
    EXPECT_EQ(testsupport::withoutXdgWarning(ended.err), "");
}

// A player at the keyboard and the mouse of the real window (offscreen), the
// game taken down and logged as it is played; then the recording replayed
// by the real program and by the headless backend.
TEST(DesktopRecording, AGamePlayedIntoTheWindowReplaysToItsLogOnBothBackends)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
    testsupport::GameFolder folder;
    std::string text;
    std::vector<std::string> played;
    {
        int argc = 1;
        char name[8] = "picotam";
        char* argv[2] = {name, nullptr};
        platform::qt::QtApplication app(argc, argv);
        app.record();
        app.keepLog();
        app.setTitle("ピコタム");
        picotam::TForm1 form(app);
        form.FormCreate();
        // Space, a digit and a press on the board in turn, and the hit
        // button whenever it can be clicked, until two turns have been
        // counted (or the player gives up). Each
        // move is a timer of its own, so that moves go on while a press is
        // still being handled (a strike plays the whole turn inside its click).
        int turn = 0;
        std::function<void()> move = [&] {
            if (app.terminated())
                return;
            if (form.dat[picotam::kDatHits] >= 2 || ++turn > 3000) {
                app.terminate();
                return;
            }
            QTimer::singleShot(40, move);
            QWidget* window = app.qtForm().window();
            // Every strike by a click of the hit button, the rest by keys
            // and presses on the board.
            QPushButton* hit = app.qtForm().buttons().at(1)->widget();
            if (hit->isVisible() && hit->isEnabled() && app.qtForm().enabled()) {
                QTest::mouseClick(hit, Qt::LeftButton);
                return;
            }
            switch (turn % 3) {
            case 0: QTest::keyClick(window, Qt::Key_Space); break;
            case 1: QTest::keyClick(window, Qt::Key(Qt::Key_1 + turn / 3 % 3)); break;
            default:
                QTest::mouseClick(app.qtForm().board(), Qt::LeftButton, {}, QPoint(turn * 37 % 320, turn * 53 % 360));
            }
        };
        QTimer::singleShot(40, move);
        EXPECT_EQ(app.run(), 0);
        EXPECT_GE(form.dat[picotam::kDatHits], 2) << "the player never struck twice";
        text = recording::write(app.recorder()->events());
        played = app.log();
    }
    for (const char* taken : {" key space", " press ", " click 1", " tick ", " random ", " clock"})
        EXPECT_NE(text.find(taken), std::string::npos) << "nothing like \"" << taken << "\" was taken down";
    EXPECT_GT(std::count_if(played.begin(), played.end(),
                            [](const std::string& line) { return line.find(" present ") != std::string::npos; }),
              100);

    const fs::path game = folder.path() / "played.rec";
    testsupport::writeFile(game, text);
    const std::vector<std::string> set = {"QT_QPA_PLATFORM=offscreen"};
    const DesktopReplay replay = replayOnDesktop(game, folder.path(), set);
    EXPECT_TRUE(replay.run.exited && replay.run.status == 0) << replay.run.describe();
    EXPECT_TRUE(replay.log == played) << partsAt(game, replay.log, played, folder.path(), set);
    const std::vector<std::string> headless = tools::replayOnHeadless(text, folder.path()).log;
    EXPECT_TRUE(headless == played) << recording::describe(
        recording::firstDifference(headless, played, recording::read(text)).value_or(recording::Difference{}),
        "the headless backend", "played.rec");
}

// --record writes the file when the game ends; a file that cannot be made
// is said before the game starts.
TEST(DesktopRecording, TheRecordingIsWrittenWhenTheGameEndsAndOneThatCannotBeIsSaid)
{
    testsupport::AssetCopy folder("picotam-record");
    const fs::path file = folder.path() / "game.rec";
    testsupport::ChildOptions options;
    options.cwd = folder.path();
    options.args = {"--record", file.string()};
    options.set = {"QT_QPA_PLATFORM=offscreen"};
    options.signal = SIGTERM;
    options.signalAfter = std::chrono::milliseconds(1500);
    const testsupport::ChildResult ended = testsupport::runChildren(PICOTAM_BINARY, {options}).front();
    EXPECT_TRUE(ended.exited && ended.status == 0 && ended.signalled) << ended.describe();
    ASSERT_TRUE(fs::exists(file));
    EXPECT_NO_THROW(recording::read(readFile(file))) << readFile(file);

    const std::string nowhere = (folder.path() / "no-such-folder" / "game.rec").string();
    const testsupport::ChildResult refused = runProgram(folder.path(), {"--record", nowhere});
    EXPECT_TRUE(refused.exited && refused.status == 1) << refused.describe();
    EXPECT_NE(refused.err.find("the recording cannot be written to " + nowhere + ": "), std::string::npos)
        << refused.err;
}

// Each refused recording is an error message naming its line, status 1.
TEST(DesktopReplay, ARecordingOfAnotherVersionADamagedOneAndOneTheGamePartsFromAreRefusedByTheirLine)
{
    testsupport::AssetCopy folder("picotam-refused");
    std::vector<std::string> golden = recording::lines(readFile(goldenGames().front()));
    // The first draw of the column's faces, said to be over another range.
    const auto draw = std::find_if(golden.begin(), golden.end(),
                                   [](const std::string& l) { return l.find(" random 7 ") != std::string::npos; });
    ASSERT_NE(draw, golden.end());
    const int drawLine = int(draw - golden.begin()) + 1;
    std::vector<std::string> parted = golden;
    parted[std::size_t(drawLine - 1)].replace(draw->find(" random 7 "), 10, " random 8 ");
    std::vector<std::string> damaged = golden;
    damaged[4] = "1317 random 7";
    const auto text = [](const std::vector<std::string>& lines) {
        std::string t;
        for (const std::string& line : lines)
            t += line + "\n";
        return t;
    };
    struct Case {
        const char* name;
        std::string text;
        std::string said;
    };
    const std::vector<Case> cases = {
        {"version", "picotam-recording 2\n0 clock\n", "line 1: a recording of version \"2\""},
        {"unknown", "picotam-recording 1\n0 clock\n5 jump\n", "line 3: unknown event \"jump\""},
        {"damaged", text(damaged), "line 5: \"random\" takes 3 values, not 1"},
        {"parted", text(parted), "where the recording has line " + std::to_string(drawLine) + " ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = folder.path() / (std::string(c.name) + ".rec");
        testsupport::writeFile(file, c.text);
        const testsupport::ChildResult run =
            runProgram(folder.path(), {"--replay", file.string(), "--log", (folder.path() / "out.log").string()},
                       {"QT_QPA_PLATFORM=offscreen"});
        EXPECT_TRUE(run.exited && run.status == 1) << run.describe();
        EXPECT_NE(run.err.find(file.string() + (c.name == std::string("parted") ? " parts from the recording: the game "
                                                                                : " is refused: ")),
                  std::string::npos)
            << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    }
}

}  // namespace
