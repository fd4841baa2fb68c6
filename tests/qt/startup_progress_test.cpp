// Start-ups that take long but keep moving reach the first paint: the
// start-up watchdog ends only one that makes no progress (no step, no
// processor time, no bytes read) for its whole time. Each of these takes
// longer than that time between two steps.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/qt/startup_watchdog.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto kStall = std::chrono::seconds(platform::qt::kStartupStallSeconds);

testsupport::ChildOptions toTheFirstPaint(const fs::path& folder)
{
    testsupport::ChildOptions o;
    o.cwd = folder;
    o.set = {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1", "PICOTAM_REPORT_FIRST_PAINT=1",
             "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};
    o.clearGameSettings = true;
    // A hang detector only: a start-up that stalls ends at the watchdog's
    // time after its last progress.
    o.limit = 600s;
    return o;
}

void expectFirstPaint(const testsupport::ChildResult& r)
{
    EXPECT_FALSE(r.hung) << r.describe();
    EXPECT_TRUE(r.exited && r.status == 0) << "a start-up that keeps moving is never ended: " << r.describe();
    EXPECT_NE(r.err.find("picotam: first paint"), std::string::npos) << r.describe();
}

// Every picture and sound comes 1.5 s after it is asked for: eighteen files,
// 27 s from the splash to the board, and no step of start-up in between.
TEST(StartUpProgress, GameFilesThatComeSlowlyStillReachTheFirstPaint)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime must come before any preloaded library";
#endif
    testsupport::AssetCopy folder;
    testsupport::VirtualDisplay display;
    testsupport::ChildOptions o = toTheFirstPaint(folder.path());
    o.set.push_back(std::string("LD_PRELOAD=") + PICOTAM_SLOW_FILES);
    const testsupport::ChildResult r = testsupport::runChild(PICOTAM_BINARY, o);
    expectFirstPaint(r);
    EXPECT_GT(r.took, kStall) << "the files came faster than the watchdog's time";
}

// The font configuration names a folder of 10,000 font files and a cache
// that is empty: the toolkit's first look at the fonts scans every file, one
// long call of the font library, taking longer than the watchdog's time.
TEST(StartUpProgress, AColdCacheOfTenThousandFontFilesStillReachesTheFirstPaint)
{
    testsupport::AssetCopy folder;
    const fs::path fonts = folder.path() / "fonts";
    const fs::path cache = folder.path() / "font-cache";
    fs::create_directories(fonts);
    // The Japanese font scripts/setup installs, under 10,000 names.
    const fs::path font = "/usr/share/fonts/truetype/vlgothic/VL-Gothic-Regular.ttf";
    ASSERT_TRUE(fs::exists(font)) << "scripts/setup test installs fonts-vlgothic";
    for (int i = 0; i < 10000; ++i)
        fs::create_symlink(font, fonts / ("font" + std::to_string(i) + ".ttf"));
    const fs::path config = folder.path() / "fonts.conf";
    std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
                          << "<fontconfig><dir>" << fonts.string() << "</dir><cachedir>" << cache.string()
                          << "</cachedir></fontconfig>\n";
    testsupport::VirtualDisplay display;
    testsupport::ChildOptions o = toTheFirstPaint(folder.path());
    o.set.push_back("FONTCONFIG_FILE=" + config.string());
    o.set.push_back("XDG_CACHE_HOME=" + cache.string());
    const testsupport::ChildResult r = testsupport::runChild(PICOTAM_BINARY, o);
    expectFirstPaint(r);
    EXPECT_TRUE(fs::exists(cache) && !fs::is_empty(cache)) << "the fonts were never scanned";
    std::printf("a cold cache of 10,000 font files: first paint after %lld ms\n",
                static_cast<long long>(r.took.count()));
}

}  // namespace
