// Start-up: what the player sees once the game has loaded, and how it stops
// at a picture it cannot read.
#include "app/picture_files.h"
#include "tests/support/game_fixture.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>

#include "app/program.h"
#include "media/board.h"
#include "tests/support/bmp_writer.h"

#if defined(__SANITIZE_ADDRESS__)
#define PICOTAM_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICOTAM_ASAN 1
#endif
#endif

namespace {

using platform::Rect;
using testsupport::GameTest;

TEST_F(GameTest, StartStateFieldsTimersAndButtons)
{
    start();
    EXPECT_EQ(form->mode, 1);
    EXPECT_EQ(picotam::kStartScore, 200) << "the score starts at 200";
    EXPECT_EQ(form->point, picotam::kStartScore) << "the score starts at kStartScore";
    EXPECT_EQ(form->dat[8], 1);
    EXPECT_EQ(form->dat[9], 0);
    EXPECT_EQ((std::array<int, 6>{form->dat[1], form->dat[2], form->dat[3], form->dat[4], form->dat[5], form->dat[6]}),
              (std::array<int, 6>{2, 5, 0, 3, 4, 6}));
    for (platform::Timer* t : {form->Timer1, form->Timer2, form->Timer3, form->Timer4, form->Timer5, form->Timer6})
        EXPECT_FALSE(t->enabled());
    // The six timers' intervals as stated, in ms.
    const struct {
        platform::Timer* timer;
        int constant, stated;
        const char* name;
    } intervals[] = {
        {form->Timer1, picotam::kSpinLength, 1000, "kSpinLength"},
        {form->Timer2, picotam::kSpinFlicker, 20, "kSpinFlicker"},
        {form->Timer3, picotam::kMeterStep, 50, "kMeterStep"},
        {form->Timer4, picotam::kFlightStep, 20, "kFlightStep"},
        {form->Timer5, picotam::kReelFlicker, 50, "kReelFlicker"},
        {form->Timer6, picotam::kReelTurn, 3000, "kReelTurn"},
    };
    for (const auto& i : intervals) {
        EXPECT_EQ(i.constant, i.stated) << i.name << " is " << i.stated << " ms";
        EXPECT_EQ(i.timer->interval(), i.constant) << "the timer of " << i.name;
    }
    EXPECT_EQ(form->BitBtn1->top(), 296);
    EXPECT_EQ(form->BitBtn1->left(), 252);
    EXPECT_TRUE(form->BitBtn1->visible());
    EXPECT_TRUE(form->BitBtn1->enabled());
    EXPECT_EQ(form->BitBtn2->top(), 392);
    EXPECT_TRUE(form->BitBtn2->visible());
    EXPECT_EQ(window().caption(), "ピコタム Ver1.2");
    EXPECT_EQ(window().clientWidth(), 320);
    EXPECT_EQ(window().clientHeight(), 360);
    EXPECT_TRUE(window().handCursor());
    EXPECT_EQ(window().borderIcons(), platform::biSystemMenu | platform::biMinimize);
    EXPECT_TRUE(app.randomized());
    EXPECT_TRUE(app.splashWasShown());
    EXPECT_FALSE(app.splashShown());
    EXPECT_EQ(window().icon().width(), 32);
}

TEST_F(GameTest, MenuBarHasTheDisabledPracticeMenuFillersAndScoreReset)
{
    start();
    const auto top = window().topLevelMenu();
    ASSERT_EQ(top.size(), 16u);
    EXPECT_EQ(top[0], form->N1);
    EXPECT_FALSE(form->N1->enabled());
    for (std::size_t i = 1; i <= 14; ++i) {
        EXPECT_EQ(top[i]->caption(), "");
        EXPECT_TRUE(top[i]->children.empty());
    }
    EXPECT_EQ(top[15]->caption(), "得点リセット");
    std::vector<std::string> practice;
    for (auto* item : top[0]->children)
        practice.push_back(item->caption());
    EXPECT_EQ(practice, (std::vector<std::string>{"-", "ピピの？", "ソノハの？", "オヤジの？", "飛行機野郎",
                                                  "ユリカの？", "ナエとサユの？", "-", "ハンマーゲーム", "-"}));
    std::vector<std::string> reset;
    for (auto* item : top[15]->children)
        reset.push_back(item->caption());
    EXPECT_EQ(reset, (std::vector<std::string>{"-", "得点リセット", "-"}));
}

TEST_F(GameTest, StartBoardIsTheCleanBoardWithSlotsAndDigitsComposedFromTheFiles)
{
    start();
    const platform::Surface& s = shown();
    ASSERT_EQ(s, form->screen);
    const int faces[6] = {2, 5, 0, 3, 4, 6};
    for (int i = 1; i <= 6; ++i)
        EXPECT_TRUE(testsupport::holds(s, picotam::slotRect(i), form->borg00, picotam::plainFace(faces[i - 1])))
            << "slot " << i;
    // "000200" and "00" in top-row glyphs.
    const int score[6] = {0, 0, 0, 2, 0, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(testsupport::holds(s, Rect{119 + 14 * i, 11, 131 + 14 * i, 31}, form->seg,
                                       Rect{12 * score[i], 0, 12 * score[i] + 12, 20}));
    for (int x : {269, 283})
        EXPECT_TRUE(testsupport::holds(s, Rect{x, 61, x + 12, 81}, form->seg, Rect{0, 0, 12, 20}));
    // Everywhere else the board is borg0 untouched.
    platform::Surface expected = form->borg0;
    for (int i = 1; i <= 6; ++i)
        platform::blit(expected, picotam::slotRect(i), s, picotam::slotRect(i));
    for (int i = 0; i < 6; ++i)
        platform::blit(expected, Rect{119 + 14 * i, 11, 131 + 14 * i, 31}, s, Rect{119 + 14 * i, 11, 131 + 14 * i, 31});
    for (int x : {269, 283})
        platform::blit(expected, Rect{x, 61, x + 12, 81}, s, Rect{x, 61, x + 12, 81});
    EXPECT_EQ(expected, s);
}

TEST_F(GameTest, RepaintShowsTheSamePicture)
{
    start();
    const auto before = shown().hash();
    const int presents = window().presentCount();
    app.paintAt(10);
    runTo(20);
    EXPECT_EQ(window().presentCount(), presents + 1);
    EXPECT_EQ(shown().hash(), before);
}

TEST_F(GameTest, ImageListHoldsTheEightyEightTilesOfBorg4)
{
    start();
    ASSERT_EQ(form->ImageList1.count(), 88);
    const struct {
        int tile;
        Rect from;
    } cases[] = {{0, {0, 0, 40, 40}}, {8, {0, 40, 40, 80}}, {72, {0, 360, 40, 400}}, {87, {280, 400, 320, 440}}};
    for (const auto& c : cases)
        EXPECT_TRUE(testsupport::holds(form->ImageList1.tile(c.tile), Rect{0, 0, 40, 40}, form->borg4, c.from))
            << "tile " << c.tile;
    EXPECT_TRUE(testsupport::holds(form->wk, Rect{0, 0, 40, 40}, form->borg4, Rect{280, 400, 320, 440}));
}

// The ten files in the order start-up reads them (borg0 twice).
constexpr const auto& kPictures = picotam::kPictureNames;

class MissingPicture : public GameTest, public ::testing::WithParamInterface<int> { };

TEST_P(MissingPicture, StopsStartUpAtThatFileWithItsName)
{
    const std::string name = kPictures[std::size_t(GetParam())];
    folder.remove(name);
    EXPECT_EQ(startExpectingError(), "ﾌｧｲﾙ " + name + " は開けません");
    // Nothing after the file was read or set.
    EXPECT_EQ(form->mode, 0);
    EXPECT_EQ(form->point, 0);
    EXPECT_EQ(form->wavbuf[0], 0);
    EXPECT_EQ(form->borg5.width(), name == "borg5.bmp" ? 560 : 0);
    if (name != "borg5.bmp") {
        EXPECT_EQ(form->ImageList1.count(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EachFile, MissingPicture, ::testing::Range(0, 10));

TEST_F(GameTest, MissingBorg3StopsAfterTheFilesBeforeIt)
{
    folder.remove("borg3.bmp");
    EXPECT_EQ(startExpectingError(), "ﾌｧｲﾙ borg3.bmp は開けません");
    EXPECT_EQ(form->seg.width(), 132);
    EXPECT_EQ(form->screen.width(), 320);
    EXPECT_EQ(form->borg0.width(), 320);
    EXPECT_EQ(form->borg00.width(), 320);
    EXPECT_EQ(form->borg1.width(), 640);
    EXPECT_EQ(form->borg2.width(), 480);
    EXPECT_EQ(form->borg33.width(), 0);
    EXPECT_EQ(form->borg4.width(), 0);
    EXPECT_EQ(form->dat[1], 0);
}

TEST_F(GameTest, UnreadableBitmapsGiveTheInvalidBitmapMessage)
{
    const std::string good = folder.read("borg2.bmp");
    const std::string png = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0');
    const std::string absurd = [&] {
        std::string b = good;
        b[18] = '\xff';  // width 0x7fff..
        b[19] = '\xff';
        b[20] = '\xff';
        b[21] = '\x0f';
        return b;
    }();
    for (const std::string& bytes : {std::string(), good.substr(0, good.size() / 2), png, absurd, std::string("BM")}) {
        testsupport::GameFolder fresh;
        fresh.write("borg2.bmp", bytes);
        platform::headless::HeadlessApplication a;
        picotam::TForm1 f(a);
        try {
            f.FormCreate();
            ADD_FAILURE() << "accepted " << bytes.size() << " bytes";
        } catch (const platform::FileError& e) {
            EXPECT_EQ(std::string(e.what()), "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です") << bytes.size() << " bytes";
        }
        EXPECT_EQ(f.borg3.width(), 0);
    }
}

// Memory running out while a picture loads ends start-up in the error box,
// never in an abort: a child process with 32 MiB of address space to spare
// starts the game with a borg2.bmp whose surface needs 64 MiB (a run-length
// picture of 4096 x 4096, within what a picture may claim).
// Start-up of the game in a child process under a limit that `limit` sets
// there: what it wrote on standard error, then its status and the error
// box's message, if any ("1 ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です").
std::string startUpUnder(const std::function<void()>& limit)
{
    int report[2];
    if (::pipe(report) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "no fork";
    if (pid == 0) {
        ::close(report[0]);
        ::dup2(report[1], 2);  // what it says on standard error comes first
        ::alarm(60);           // the parent's gtest must not wait for ever
        platform::headless::HeadlessApplication app;
        limit();
        const int status = picotam::runProgram(app);
        const std::string said = std::to_string(status) + (app.errors().empty() ? "" : " " + app.errors().front());
        [[maybe_unused]] const ssize_t n = ::write(report[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(report[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, std::size_t(n));
    ::close(report[0]);
    int wstatus = 0;
    if (::waitpid(pid, &wstatus, 0) != pid || !WIFEXITED(wstatus))
        said += " (ended by signal " + std::to_string(WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0) + ")";
    return said;
}

TEST(StartUpMemory, NoMemoryForAPictureGivesTheInvalidBitmapMessageAndSaysWhyOnStandardError)
{
#ifdef PICOTAM_ASAN
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    testsupport::GameFolder folder;
    testsupport::BmpFile picture;
    picture.width = picture.height = 4096;
    picture.bits = 8;
    picture.compression = 1;
    picture.palette = {0x000000};
    picture.pixels = {0, 1};  // the end of the bitmap: every pixel index 0
    folder.write("borg2.bmp", picture.bytes());
    const std::string said = startUpUnder([] {
        std::uint64_t pages = 0;
        std::ifstream("/proc/self/statm") >> pages;
        const rlim_t limit = pages * std::uint64_t(::sysconf(_SC_PAGESIZE)) + (std::uint64_t(32) << 20);
        const rlimit space{limit, limit};
        ::setrlimit(RLIMIT_AS, &space);
    });
    EXPECT_EQ(said, "picotam: borg2.bmp: Cannot allocate memory\n1 " + platform::invalidBitmapMessage());
}

// No descriptor left for the first picture: the box keeps the game's words
// (the file cannot be opened), and standard error says why, so that a
// starved process is not taken for a broken file.
TEST(StartUpDescriptors, NoDescriptorLeftIsNamedOnStandardErrorBesideTheGamesWords)
{
#ifdef PICOTAM_ASAN
    GTEST_SKIP() << "the sanitizers' own checks need descriptors of their own";
#endif
    testsupport::GameFolder folder;
    const std::string said = startUpUnder([] {
        // A new descriptor takes the lowest free number: with the limit at
        // that number, the next open gets "Too many open files".
        int lowestFree = 0;
        while (::fcntl(lowestFree, F_GETFD) != -1)
            ++lowestFree;
        const rlimit files{rlim_t(lowestFree), rlim_t(lowestFree)};
        ::setrlimit(RLIMIT_NOFILE, &files);
    });
    EXPECT_EQ(said, "picotam: seg.bmp: Too many open files\n1 " + platform::cannotOpenMessage("seg.bmp"));
}

TEST_F(GameTest, ADirectoryInPlaceOfAPictureCannotBeOpened)
{
    folder.remove("borg00.bmp");
    std::filesystem::create_directory(folder.path() / "borg00.bmp");
    EXPECT_EQ(startExpectingError(), "ﾌｧｲﾙ borg00.bmp は開けません");
}

}  // namespace
