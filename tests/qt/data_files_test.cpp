// Start-up of the real program (a child process under Qt's offscreen
// platform and SDL's dummy audio, in a folder of its own holding the game's
// files) against data files that are not what they seem: files of every
// other kind in place of a picture or a sound, pictures that claim
// gigabytes, and well-formed pictures of kinds the game's own are not.
// Every child runs under a time limit: one that hangs is killed and fails.
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/picture_files.h"
#include "media/soundbank.h"
#include "platform/platform.h"
#include "tests/support/bmp_writer.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const auto& kPictures = picotam::kPictureNames;

// A folder with a copy of the game's files, removed at the end.
struct Folder : testsupport::AssetCopy {
    Folder() : AssetCopy("picotam-files") { }
};

// --------------------------------------------------------------- children

// A run of the real program in a folder, and (from the run) how it ended,
// its stderr less Qt's harmless XDG_RUNTIME_DIR warning.
struct ChildRun : testsupport::ChildResult {
    fs::path cwd;

    // The game started: it painted its window once and ended with status 0
    // (PICOTAM_EXIT_AFTER_FIRST_PAINT), saying nothing but its report.
    bool startedCleanly() const
    {
        return !hung && exited && status == 0 && err.rfind("picotam: first paint", 0) == 0 &&
               err.find('\n') == err.size() - 1;
    }
};

// Starts every run at once and waits for them all; a run still going after
// the limit is killed and counts as hung.
void runAll(std::vector<ChildRun*> runs, std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    std::vector<testsupport::ChildOptions> options;
    for (const ChildRun* run : runs) {
        testsupport::ChildOptions o;
        o.cwd = run->cwd;
        o.set = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1",
                 "PICOTAM_REPORT_FIRST_PAINT=1", "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};
        o.clearGameSettings = true;
        o.limit = limit;
        options.push_back(o);
    }
    const std::vector<testsupport::ChildResult> results = testsupport::runChildren(PICOTAM_BINARY, options);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        static_cast<testsupport::ChildResult&>(*runs[i]) = results[i];
        runs[i]->err = testsupport::withoutXdgWarning(results[i].err);
    }
}

// ------------------------------------------------------------ file kinds

struct Kind {
    const char* name;
    std::function<void(const fs::path& at)> make;  // in place of the file at `at`
    const char* reason = "not a regular file";     // what standard error says of it
};

void unixSocket(const fs::path& at)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(at.native().size(), sizeof address.sun_path);
    std::strcpy(address.sun_path, at.c_str());
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);  // the socket file stays
}

const std::vector<Kind>& kinds()
{
    static const std::vector<Kind> all = {
        {"FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0); }},
        {"directory", [](const fs::path& at) { fs::create_directory(at); }},
        {"UNIX socket", unixSocket, "No such device or address"},
        {"symlink to a character device", [](const fs::path& at) { fs::create_symlink("/dev/zero", at); }},
        {"symlink to a FIFO",
         [](const fs::path& at) {
             const fs::path fifo = at.parent_path() / ("fifo-for-" + at.filename().string());
             ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
             fs::create_symlink(fifo, at);
         }},
    };
    return all;
}

void replace(const fs::path& file, const Kind& kind)
{
    fs::remove(file);
    kind.make(file);
}

class FileKinds : public ::testing::TestWithParam<int> { };

// A picture of this kind cannot be opened: the error names it, the program
// ends with status 1. Sounds of this kind are silence: the game starts.
TEST_P(FileKinds, InPlaceOfAPictureItCannotBeOpenedInPlaceOfTheSoundsTheGameStarts)
{
    const Kind& kind = kinds()[std::size_t(GetParam())];
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<ChildRun> runs(std::size(kPictures) + 1);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        folders.push_back(std::make_unique<Folder>());
        runs[i].cwd = folders.back()->path();
        if (i < std::size(kPictures)) {
            replace(runs[i].cwd / kPictures[i], kind);
        } else {
            for (const picotam::SoundRegion& r : picotam::kSoundRegions)
                replace(runs[i].cwd / r.file, kind);
        }
    }
    std::vector<ChildRun*> all;
    for (ChildRun& r : runs)
        all.push_back(&r);
    runAll(all);
    for (std::size_t i = 0; i < std::size(kPictures); ++i) {
        SCOPED_TRACE(std::string(kind.name) + " as " + kPictures[i]);
        EXPECT_FALSE(runs[i].hung);
        EXPECT_TRUE(runs[i].exited && runs[i].status == 1) << runs[i].describe();
        EXPECT_EQ(runs[i].err, testsupport::startUpError(std::string(kPictures[i]) + ": " + kind.reason,
                                                         platform::cannotOpenMessage(kPictures[i])));
    }
    SCOPED_TRACE(std::string(kind.name) + " as every sound");
    EXPECT_TRUE(runs.back().startedCleanly()) << runs.back().describe();
}

INSTANTIATE_TEST_SUITE_P(Each, FileKinds, ::testing::Range(0, 5), [](const auto& info) {
    std::string n = kinds()[std::size_t(info.param)].name;
    for (char& c : n) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return n;
});

// ------------------------------------------------------ gigabyte claims

using testsupport::readFile;
using testsupport::writeFile;
// Little memory at start-up, as an address space (prlimit --as) or a data
// segment (prlimit --data, thread stacks included): about 100 MB of address
// space was too little for the threads Qt starts (start-up waited for ever
// on image work handed to them) and for Qt's own allocations (it crashed);
// 10 to 26 MiB of data segment crashed, or waited for the watchdog. Under
// the game's floors the program says so before any window and ends with
// status 1; above them it starts. (scripts/memory-floors walks every 10 MiB
// from the loader's floor to 400 MiB.)
TEST(StartUpReasons, LittleMemoryEndsStartUpWithAMessageNeverAHangOrACrash)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer reserves terabytes of address space";
#endif
    const struct {
        const char* kind;
        const char* named;
        int floor;
        int megabytes;
    } cases[] = {
        // Below about 77 MiB of address space the loader itself fails.
        {"as", "address space", 160, 100}, {"as", "address space", 160, 125}, {"as", "address space", 160, 150},
        {"as", "address space", 160, 170}, {"data", "data segment", 64, 10},  {"data", "data segment", 64, 26},
        {"data", "data segment", 64, 63},  {"data", "data segment", 64, 64},
    };
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<testsupport::ChildOptions> options;
    for (const auto& c : cases) {
        folders.push_back(std::make_unique<Folder>());
        testsupport::ChildOptions o;
        o.args = {std::string("--") + c.kind + "=" + std::to_string(std::int64_t(c.megabytes) << 20), PICOTAM_BINARY};
        o.cwd = folders.back()->path();
        o.set = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1",
                 "PICOTAM_REPORT_FIRST_PAINT=1", "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};
        o.clearGameSettings = true;
        o.limit = std::chrono::seconds(20);
        options.push_back(o);
    }
    const std::vector<testsupport::ChildResult> results = testsupport::runChildren("/usr/bin/prlimit", options);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const testsupport::ChildResult& r = results[i];
        const auto& c = cases[i];
        SCOPED_TRACE(std::string("--") + c.kind + " " + std::to_string(c.megabytes) + " MiB: " + r.describe());
        EXPECT_FALSE(r.hung);
        EXPECT_TRUE(r.exited);
        if (c.megabytes < c.floor) {
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(r.err, "picotam: cannot open a window: the " + std::string(c.named) + " is limited to " +
                                 std::to_string(c.megabytes) + " MiB, and the game needs at least " +
                                 std::to_string(c.floor) + " MiB\n");
        } else {
            EXPECT_EQ(r.status, 0);
        }
    }
}

// Too few files open at once (ulimit -n): Qt said a platform plugin could not
// be found. The program names the limit and what it needs, before Qt
// starts; with that many it starts.
TEST(StartUpReasons, TooFewDescriptorsAreNamedBeforeAnyWindow)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizers' runtime opens files of its own to check the program: with 6 it reports "
                    "a bad object where there is none";
#endif
    constexpr int kNeeded = 32;
    const int limits[] = {6, kNeeded - 1, kNeeded};
    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<testsupport::ChildOptions> options;
    for (const int n : limits) {
        folders.push_back(std::make_unique<Folder>());
        testsupport::ChildOptions o;
        o.args = {"--nofile=" + std::to_string(n), PICOTAM_BINARY};
        o.cwd = folders.back()->path();
        o.set = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1",
                 "PICOTAM_REPORT_FIRST_PAINT=1", "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};
        o.clearGameSettings = true;
        options.push_back(o);
    }
    const std::vector<testsupport::ChildResult> results = testsupport::runChildren("/usr/bin/prlimit", options);
    for (std::size_t i = 0; i < results.size(); ++i) {
        const testsupport::ChildResult& r = results[i];
        SCOPED_TRACE("ulimit -n " + std::to_string(limits[i]) + ": " + r.describe());
        EXPECT_FALSE(r.hung);
        if (limits[i] < kNeeded) {
            EXPECT_TRUE(r.exited && r.status == 1);
            EXPECT_EQ(r.err, "picotam: cannot open a window: only " + std::to_string(limits[i]) +
                                 " files can be open at once (ulimit -n), and the game needs at least " +
                                 std::to_string(kNeeded) + "\n");
        } else {
            EXPECT_TRUE(r.exited && r.status == 0);
            EXPECT_NE(r.err.find("picotam: first paint"), std::string::npos);
        }
    }
}

// A process that can start no thread: Qt's main thread would wait for ever
// on threads of its own (the session bus, the X server's events). The
// program says so before Qt starts, at once, on every platform.
TEST(StartUpReasons, NoThreadEndsStartUpWithAMessageNeverAHang)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime must come before any preloaded library";
#endif
    for (const char* platform : {"offscreen", "xcb"}) {
        SCOPED_TRACE(platform);
        Folder folder;
        testsupport::ChildOptions o;
        o.cwd = folder.path();
        o.set = {std::string("QT_QPA_PLATFORM=") + platform, "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1",
                 std::string("LD_PRELOAD=") + PICOTAM_NO_THREADS};
        o.clearGameSettings = true;
        o.limit = std::chrono::seconds(20);
        const testsupport::ChildResult r = testsupport::runChild(PICOTAM_BINARY, o);
        EXPECT_FALSE(r.hung);
        EXPECT_TRUE(r.exited && r.status == 1) << r.describe();
        EXPECT_EQ(r.err, "picotam: cannot open a window: no thread can be started (" +
                             std::string(std::strerror(EAGAIN)) + "), and the toolkit needs threads\n");
    }
}

// The audio library is loaded when the sound device opens, just after the
// first paint: without it (libsdl2 not installed) the game starts, paints
// and ends as usual, silent, and says nothing of it.
TEST(StartUpReasons, WithoutTheAudioLibraryTheGameStartsSilent)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's runtime must come before any preloaded library";
#endif
    Folder folder;
    testsupport::ChildOptions o;
    o.cwd = folder.path();
    o.set = {"QT_QPA_PLATFORM=offscreen", "PICOTAM_NO_ERROR_BOX=1", "PICOTAM_REPORT_FIRST_PAINT=1",
             "PICOTAM_EXIT_AFTER_FIRST_PAINT=1", std::string("LD_PRELOAD=") + PICOTAM_NO_AUDIO_LIBRARY};
    o.clearGameSettings = true;
    o.limit = std::chrono::seconds(20);
    const testsupport::ChildResult r = testsupport::runChild(PICOTAM_BINARY, o);
    EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
    EXPECT_NE(r.err.find("no_audio_library: refused libSDL2\n"), std::string::npos) << r.err;
    // The game's only line is the report of the first paint.
    EXPECT_NE(r.err.find("picotam: first paint "), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("picotam:"), r.err.rfind("picotam:")) << r.err;
}

// Refused by the invalid-bitmap message, at once and in little memory; the
// figures are printed beside those of a normal start.
TEST(PictureClaims, AKilobyteClaimingGigabytesAndATerabyteFileAreRefusedInLittleMemory)
{
    Folder normal, claim, sparse;
    {
        // 32768 x 32768 run-length pixels (4 GiB of surface) in 1 KB: a
        // stream that sets one pixel and ends.
        testsupport::BmpFile f;
        f.width = 32768;
        f.height = 32768;
        f.bits = 8;
        f.compression = 1;
        f.palette = {0x000000, 0xffffff};
        f.pixels = {1, 1, 0, 1};
        f.pixels.resize(1024 - 14 - 40 - 8, 0);
        writeFile(claim.path() / "borg1.bmp", f.bytes());
    }
    {
        // The real borg1.bmp, then zeros (holes) up to a terabyte.
        const fs::path file = sparse.path() / "borg1.bmp";
        std::error_code ec;
        fs::resize_file(file, std::uintmax_t(1) << 40, ec);
        if (ec)
            GTEST_SKIP() << "this file system holds no terabyte file: " << ec.message();
    }
    ChildRun normalRun, claimRun, sparseRun;
    normalRun.cwd = normal.path();
    claimRun.cwd = claim.path();
    sparseRun.cwd = sparse.path();
    runAll({&normalRun, &claimRun, &sparseRun});
    EXPECT_TRUE(normalRun.startedCleanly()) << normalRun.describe();
    constexpr long kBoundKb = 150 * 1024;  // the program alone takes about 40 MB
    const struct {
        const char* name;
        ChildRun* run;
        const char* reason;
    } refused[] = {{"32768 x 32768 in 1 KB", &claimRun, "not a bitmap the game can read"},
                   {"1 TB file", &sparseRun, "1099511627776 bytes, more than any picture may take"}};
    for (const auto& [name, run, reason] : refused) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(run->hung);
        EXPECT_TRUE(run->exited && run->status == 1) << run->describe();
        EXPECT_EQ(run->err,
                  testsupport::startUpError(std::string("borg1.bmp: ") + reason, platform::invalidBitmapMessage()));
        EXPECT_LT(run->peakKb, kBoundKb);
        std::cout << "[ figures  ] " << name << ": ended after " << run->took.count() << " ms, peak "
                  << run->peakKb / 1024 << " MB (a normal start to its first paint: " << normalRun.took.count()
                  << " ms, peak " << normalRun.peakKb / 1024 << " MB)\n";
    }
}

// ------------------------------------------- well-formed, other kinds

// The game's picture `name` written again as 32 bits a pixel with 8-bit
// bit fields in the given places, and an alpha channel that must not show.
std::string asBitFields(const platform::Surface& s, std::uint32_t infoSize, std::uint32_t compression,
                        std::vector<std::uint32_t> masks)
{
    testsupport::BmpFile f;
    f.infoSize = infoSize;
    f.width = s.width();
    f.height = s.height();
    f.bits = 32;
    f.compression = compression;
    f.masks = masks;
    f.pixels = testsupport::storeRows(s.width(), s.height(), false, 32, [&](int x, int y) {
        const platform::Pixel p = s.pixel(x, y);
        std::uint32_t word = 0;
        for (std::size_t c = 0; c < masks.size(); ++c) {
            const std::uint32_t value = c < 3 ? (p >> (16 - 8 * c)) & 0xffu : std::uint32_t(x * 7 + y) & 0xffu;
            word |= value << std::countr_zero(masks[c]);
        }
        return word;
    });
    return f.bytes();
}

platform::Surface loaded(const fs::path& file)
{
    platform::Surface s;
    s.loadFromFile(file.string());
    return s;
}

TEST(WellFormedPictures, OfEveryKindTheGameOnceRefusedAreReadWithTheirPixels)
{
    // A 40 x 40 picture of four colours at 2 bits a pixel.
    const std::vector<std::uint32_t> four = {0x000000, 0xff0000, 0x00ff00, 0x0000ff};
    platform::Surface pattern(40, 40);
    testsupport::BmpFile twoBit;
    twoBit.width = twoBit.height = 40;
    twoBit.bits = 2;
    twoBit.palette = four;
    twoBit.pixels = testsupport::storeRows(40, 40, false, 2, [&](int x, int y) {
        const std::uint32_t index = std::uint32_t(x / 3 + y) % 4;
        pattern.setPixel(x, y, four[index]);
        return index;
    });

    const fs::path assets = PICOTAM_ASSETS_DIR;
    auto asset = [&](const char* name) { return loaded(assets / name); };
    const std::uint32_t R = 0xff0000, G = 0x00ff00, B = 0x0000ff, A = 0xff000000u;
    struct Case {
        const char* kind;
        const char* file;
        std::string bytes;
        platform::Surface expected;
    };
    std::vector<Case> cases;
    {
        std::string b = readFile(assets / "borg0.bmp");
        b[38] = 1;  // 1 x 100 pixels a metre
        b[39] = b[40] = b[41] = 0;
        b[42] = 100;
        b[43] = b[44] = b[45] = 0;
        cases.push_back({"density 1 x 100", "borg0.bmp", b, asset("borg0.bmp")});
    }
    cases.push_back(
        {"52-byte header", "borg2.bmp", asBitFields(asset("borg2.bmp"), 52, 3, {G, B, R}), asset("borg2.bmp")});
    cases.push_back({"56-byte header with alpha", "borg3.bmp", asBitFields(asset("borg3.bmp"), 56, 3, {R, G, B, A}),
                     asset("borg3.bmp")});
    cases.push_back({"108-byte header with alpha", "borg4.bmp",
                     asBitFields(asset("borg4.bmp"), 108, 3, {R << 8, G << 8, B << 8, 0xff}), asset("borg4.bmp")});
    cases.push_back({"124-byte header with alpha", "borg5.bmp",
                     asBitFields(asset("borg5.bmp"), 124, 3, {B, R << 8, G, R}), asset("borg5.bmp")});
    cases.push_back({"alpha bit fields (compression 6)", "borg1.bmp",
                     asBitFields(asset("borg1.bmp"), 40, 6, {R, G, B, A}), asset("borg1.bmp")});
    cases.push_back({"2 bits a pixel", "wk.bmp", twoBit.bytes(), pattern});

    std::vector<std::unique_ptr<Folder>> folders;
    std::vector<ChildRun> runs(cases.size());
    std::vector<ChildRun*> all;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        folders.push_back(std::make_unique<Folder>());
        writeFile(folders.back()->path() / cases[i].file, cases[i].bytes);
        runs[i].cwd = folders.back()->path();
        all.push_back(&runs[i]);
    }
    runAll(all);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].kind) + " as " + cases[i].file);
        EXPECT_TRUE(runs[i].startedCleanly()) << runs[i].describe();
        platform::Surface got;
        EXPECT_NO_THROW(got = loaded(runs[i].cwd / cases[i].file));
        EXPECT_TRUE(got == cases[i].expected) << "pixels differ";
    }
}

}  // namespace
