// A start-up that stalls where the program cannot notice: a display that
// accepts the connection and then never answers (an X server stopped with
// SIGSTOP). The real program ends it with a message and status 1 once no
// step of start-up has come for the watchdog's time; a start-up paused at
// the keyboard (Ctrl+Z) for longer than that is no stall, and goes on.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/qt/startup_watchdog.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/x11.h"

namespace {

using namespace std::chrono_literals;
using testsupport::VirtualDisplay;

constexpr auto kStall = std::chrono::seconds(platform::qt::kStartupStallSeconds);

testsupport::ChildOptions onTheDisplay(const std::filesystem::path& folder)
{
    testsupport::ChildOptions o;
    o.cwd = folder;
    o.set = {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1", "PICOTAM_REPORT_FIRST_PAINT=1",
             "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};
    o.clearGameSettings = true;
    return o;
}

// Waits until the child has its watchdog (a SIGALRM handler); false if it
// never came.
bool watched(const testsupport::LiveChild& child)
{
    for (int i = 0; i < 500 && !testsupport::catches(child.pid(), SIGALRM); ++i)
        std::this_thread::sleep_for(10ms);
    return testsupport::catches(child.pid(), SIGALRM);
}

// Waits until the child's first game file waits; false if it ended or never
// came there.
bool waitingForFiles(testsupport::LiveChild& child)
{
    for (int i = 0; i < 6000 && !child.poll(); ++i) {
        if (child.result().err.find("slow_files: the game's files wait") != std::string::npos)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

TEST(StartUpWatchdog, ADisplayThatNeverAnswersEndsStartUpWithAMessage)
{
    testsupport::AssetCopy folder;
    VirtualDisplay display;
    display.freeze();
    testsupport::LiveChild game(PICOTAM_BINARY, onTheDisplay(folder.path()));
    const testsupport::ChildResult r = game.wait(kStall + 20s);
    display.thaw();
    EXPECT_FALSE(r.hung) << r.describe();
    EXPECT_TRUE(r.exited && r.status == 1) << r.describe();
    EXPECT_EQ(testsupport::withoutXdgWarning(r.err),
              "picotam: start-up made no progress for " + std::to_string(kStall.count()) +
                  " s while opening the display (the last step done: none); the display or the sound server may "
                  "not be answering\n");
    EXPECT_GE(r.took, kStall);
}

// Stopped (as Ctrl+Z stops it) while start-up waits for its files, for
// longer than the watchdog's time, then continued: the time stopped does
// not count, nor the next few seconds in which the files still do not come.
// Once they come, the game starts and paints.
TEST(StartUpWatchdog, APauseAtTheKeyboardIsNoStall)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime must come before any preloaded library";
#endif
    testsupport::AssetCopy folder;
    VirtualDisplay display;
    const std::filesystem::path filesCome = folder.path() / "files-come";
    testsupport::ChildOptions options = onTheDisplay(folder.path());
    options.set.push_back(std::string("LD_PRELOAD=") + PICOTAM_SLOW_FILES);
    options.set.push_back("SLOW_FILES_UNTIL=" + filesCome.string());
    testsupport::LiveChild game(PICOTAM_BINARY, options);
    ASSERT_TRUE(watched(game)) << "the program never armed its watchdog";
    ASSERT_TRUE(waitingForFiles(game)) << "start-up never came to its files: " << game.result().describe();
    game.signal(SIGSTOP);  // SIGTSTP would be dropped if the test runs without a terminal
    std::this_thread::sleep_for(kStall + 3s);
    game.signal(SIGCONT);
    std::this_thread::sleep_for(5s);
    ASSERT_FALSE(game.poll()) << "ended when continued: " << game.result().describe();
    std::ofstream{filesCome};
    const testsupport::ChildResult r = game.wait(60s);
    EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
    EXPECT_NE(r.err.find("picotam: first paint"), std::string::npos) << r.describe();
}

// Stopped and continued every half second while start-up waits for files
// that never come: each continue is no progress, and the watchdog ends it in
// its time, naming the step it waited on.
TEST(StartUpWatchdog, StopsAndContinuesAreNoProgress)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime must come before any preloaded library";
#endif
    testsupport::AssetCopy folder;
    VirtualDisplay display;
    testsupport::ChildOptions options = onTheDisplay(folder.path());
    options.set.push_back(std::string("LD_PRELOAD=") + PICOTAM_SLOW_FILES);
    options.set.push_back("SLOW_FILES_UNTIL=" + (folder.path() / "never").string());
    testsupport::LiveChild game(PICOTAM_BINARY, options);
    ASSERT_TRUE(waitingForFiles(game)) << "start-up never came to its files: " << game.result().describe();
    const auto until = std::chrono::steady_clock::now() + kStall * 3;
    while (std::chrono::steady_clock::now() < until && !game.poll()) {
        game.signal(SIGSTOP);
        std::this_thread::sleep_for(250ms);
        game.signal(SIGCONT);
        std::this_thread::sleep_for(250ms);
    }
    const testsupport::ChildResult r = game.wait(5s);
    EXPECT_TRUE(r.exited && r.status == 1) << "a start-up that only stops and goes on is stalled: " << r.describe();
    EXPECT_NE(r.err.find("picotam: start-up made no progress for " + std::to_string(kStall.count()) +
                         " s while reading the pictures and sounds (the last step done: splash shown)"),
              std::string::npos)
        << r.describe();
}

}  // namespace
