// Start-up against broken files, and end requests, on the real program run as
// a child process (Qt's offscreen platform, SDL's dummy audio), each in a
// folder of its own holding a copy of the game's files. What the child
// cannot show (that nothing was read after the broken picture, that every
// sound still plays) is checked on the headless backend with the same files.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/picture_files.h"
#include "media/soundbank.h"
#include "platform/voice.h"
#include "platform/wave.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"

namespace {

namespace fs = std::filesystem;

using testsupport::readFile;
using testsupport::writeFile;
void putLe32(std::string& s, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + std::size_t(i)] = char((v >> (8 * i)) & 0xff);
}

void putLe16(std::string& s, std::size_t at, std::uint16_t v)
{
    s[at] = char(v & 0xff);
    s[at + 1] = char(v >> 8);
}

using testsupport::AssetCopy;

// ------------------------------------------------------------ child runs

// A run of the real program: where, the signal it is sent, and (from the
// run) how it ended, its stderr less Qt's harmless XDG_RUNTIME_DIR warning.
struct ChildRun : testsupport::ChildResult {
    fs::path cwd;
    int endSignal = 0;  // sent once, signalAfterMs after the start (0: none)
    int signalAfterMs = 0;
    int limitMs = 30000;  // then the child is killed and counts as hung
};

// Starts every run at once and waits for them all.
void runAll(std::vector<ChildRun*> runs)
{
    std::vector<testsupport::ChildOptions> options;
    for (const ChildRun* run : runs) {
        testsupport::ChildOptions o;
        o.cwd = run->cwd;
        o.set = {"QT_QPA_PLATFORM=offscreen", "SDL_AUDIODRIVER=dummy", "PICOTAM_NO_ERROR_BOX=1"};
        o.clearGameSettings = true;
        o.limit = std::chrono::milliseconds(run->limitMs);
        o.signal = run->endSignal;
        o.signalAfter = std::chrono::milliseconds(run->signalAfterMs);
        options.push_back(o);
    }
    const std::vector<testsupport::ChildResult> results = testsupport::runChildren(PICOTAM_BINARY, options);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        static_cast<testsupport::ChildResult&>(*runs[i]) = results[i];
        runs[i]->err = testsupport::withoutXdgWarning(results[i].err);
    }
}

// ----------------------------------------------------------- the pictures

constexpr const auto& kPictures = picotam::kPictureNames;

// What standard error says of a picture the game cannot decode.
constexpr const char* kNotABitmap = "not a bitmap the game can read";

struct PictureFault {
    const char* name;
    bool cannotOpen;  // the message names the file; otherwise the bitmap is invalid
    std::function<void(const fs::path& file)> apply;
    const char* reason = kNotABitmap;  // what standard error says went wrong with the file
};

const std::vector<PictureFault>& pictureFaults()
{
    static const std::vector<PictureFault> faults = {
        {"missing", true, [](const fs::path& f) { fs::remove(f); }, "No such file or directory"},
        {"empty", false, [](const fs::path& f) { writeFile(f, ""); }},
        {"cut short by one byte", false,
         [](const fs::path& f) {
             std::string b = readFile(f);
             b.pop_back();
             writeFile(f, b);
         }},
        {"header only", false, [](const fs::path& f) { writeFile(f, readFile(f).substr(0, 54)); }},
        {"not a bitmap", false,
         [](const fs::path& f) { writeFile(f, readFile(fs::path(PICOTAM_ASSETS_DIR) / "s1.wav")); }},
        {"absurd dimensions", false,
         [](const fs::path& f) {
             std::string b = readFile(f);
             putLe32(b, 18, 0x7fffffffu);
             putLe32(b, 22, 0x7fffffffu);
             writeFile(f, b);
         }},
        {"absurd dimensions, run-length coded", false,
         [](const fs::path& f) {
             // Within the size check (the run-length data claims to fit),
             // but 30000 x 30000 pixels is far too much to decode.
             std::string b = readFile(f);
             putLe32(b, 18, 30000);
             putLe32(b, 22, 30000);
             putLe16(b, 28, 8);
             putLe32(b, 30, 1);
             putLe32(b, 34, std::uint32_t(b.size() - 54 - 1024));
             putLe32(b, 46, 0);
             writeFile(f, b);
         }},
        {"directory", true,
         [](const fs::path& f) {
             fs::remove(f);
             fs::create_directory(f);
         },
         "not a regular file"},
    };
    return faults;
}

std::string expectedMessage(const PictureFault& fault, const std::string& file)
{
    return fault.cannotOpen ? platform::cannotOpenMessage(file) : platform::invalidBitmapMessage();
}

class PictureFaults : public ::testing::TestWithParam<int> { };

TEST_P(PictureFaults, RealProgramReportsTheFileAndEndsWithoutCrashOrHang)
{
    const std::string file = kPictures[GetParam()];
    const auto& faults = pictureFaults();
    std::vector<std::unique_ptr<AssetCopy>> folders;
    std::vector<ChildRun> runs(faults.size());
    std::vector<ChildRun*> all;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        folders.push_back(std::make_unique<AssetCopy>());
        faults[i].apply(folders.back()->path() / file);
        runs[i].cwd = folders.back()->path();
        all.push_back(&runs[i]);
    }
    runAll(all);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(file + ", " + faults[i].name);
        const ChildRun& r = runs[i];
        EXPECT_FALSE(r.hung);
        EXPECT_TRUE(r.exited) << r.describe();
        EXPECT_NE(r.status, 0) << r.describe();
        // The game's words in the box and its last line; the real reason, with
        // the file, on the line before.
        EXPECT_EQ(r.err, testsupport::startUpError(file + ": " + faults[i].reason, expectedMessage(faults[i], file)));
    }
}

// The surfaces in the order start-up fills them, with the file each reads
// and the size it is given.
struct Slot {
    platform::Surface picotam::TForm1::*surface;
    const char* file;
    int width, height;
};
const Slot kSlots[] = {
    {&picotam::TForm1::seg, "seg.bmp", 132, 40},      {&picotam::TForm1::screen, "borg0.bmp", 320, 360},
    {&picotam::TForm1::borg0, "borg0.bmp", 320, 360}, {&picotam::TForm1::borg00, "borg00.bmp", 320, 360},
    {&picotam::TForm1::borg1, "borg1.bmp", 640, 400}, {&picotam::TForm1::borg2, "borg2.bmp", 480, 360},
    {&picotam::TForm1::borg3, "borg3.bmp", 320, 400}, {&picotam::TForm1::borg33, "borg33.bmp", 280, 720},
    {&picotam::TForm1::borg4, "borg4.bmp", 320, 440}, {&picotam::TForm1::wk, "wk.bmp", 40, 40},
    {&picotam::TForm1::borg5, "borg5.bmp", 560, 360},
};

TEST_P(PictureFaults, NothingAfterTheBrokenPictureIsRead)
{
    const std::string file = kPictures[GetParam()];
    for (const PictureFault& fault : pictureFaults()) {
        SCOPED_TRACE(file + ", " + fault.name);
        testsupport::GameFolder folder;
        fault.apply(folder.path() / file);
        platform::headless::HeadlessApplication app;
        picotam::TForm1 form(app);
        std::string message;
        try {
            form.FormCreate();
        } catch (const platform::FileError& e) {
            message = e.what();
        }
        EXPECT_EQ(message, expectedMessage(fault, file));
        bool failedYet = false;
        for (const Slot& slot : kSlots) {
            const platform::Surface& s = form.*slot.surface;
            if (failedYet) {
                EXPECT_EQ(s.width(), 0) << slot.file;
                EXPECT_EQ(s.height(), 0) << slot.file;
            } else {
                // Read (or, for the broken one, sized before the read failed).
                EXPECT_EQ(s.width(), slot.width) << slot.file;
                EXPECT_EQ(s.height(), slot.height) << slot.file;
            }
            failedYet = failedYet || slot.file == file;
        }
        EXPECT_EQ(form.ImageList1.count(), file == "borg5.bmp" ? 88 : 0);
        EXPECT_TRUE(std::all_of(form.wavbuf.begin(), form.wavbuf.end(), [](std::uint8_t b) { return b == 0; }));
        EXPECT_EQ(form.point, 0);
        EXPECT_EQ(form.mode, 0);
        EXPECT_EQ(app.form().presentCount(), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(EachPicture, PictureFaults, ::testing::Range(0, 10), [](const auto& info) {
    std::string n = kPictures[info.param];
    return n.substr(0, n.find('.'));
});

// ------------------------------------------------------------- the sounds

struct SoundFault {
    const char* name;
    // Writes the broken file (cap: the size of the file's place in the bank).
    std::function<void(const fs::path& file, std::size_t cap)> apply;
};

const std::vector<SoundFault>& soundFaults()
{
    static const std::vector<SoundFault> faults = {
        {"missing", [](const fs::path& f, std::size_t) { fs::remove(f); }},
        {"empty", [](const fs::path& f, std::size_t) { writeFile(f, ""); }},
        {"cut inside the header", [](const fs::path& f, std::size_t) { writeFile(f, readFile(f).substr(0, 30)); }},
        {"longer than its place",
         [](const fs::path& f, std::size_t cap) {
             // A wave whose data chunk claims and holds far more than fits.
             std::string b = readFile(f);
             const std::size_t data = b.find("data");
             ASSERT_NE(data, std::string::npos);
             putLe32(b, data + 4, std::uint32_t(cap * 8));
             putLe32(b, 4, std::uint32_t(cap * 8 + data));
             std::mt19937 gen(7);
             while (b.size() < cap + 3000)
                 b.push_back(char(gen()));
             writeFile(f, b);
         }},
        {"garbage after a wave header",
         [](const fs::path& f, std::size_t cap) {
             std::string b = "RIFF....WAVE";
             std::mt19937 gen(11);
             while (b.size() < cap)
                 b.push_back(char(gen()));
             for (std::size_t at : {std::size_t(12), std::size_t(40)})
                 b.replace(at, 4, at == 12 ? "fmt " : "data");
             writeFile(f, b);
         }},
    };
    return faults;
}

class SoundFaults : public ::testing::TestWithParam<int> { };

TEST_P(SoundFaults, RealProgramStartsAndEndsCleanlyOnSigterm)
{
    const auto& region = picotam::kSoundRegions[std::size_t(GetParam())];
    const auto& faults = soundFaults();
    std::vector<std::unique_ptr<AssetCopy>> folders;
    std::vector<ChildRun> runs(faults.size());
    std::vector<ChildRun*> all;
    for (std::size_t i = 0; i < faults.size(); ++i) {
        folders.push_back(std::make_unique<AssetCopy>());
        faults[i].apply(folders.back()->path() / region.file, region.cap);
        runs[i].cwd = folders.back()->path();
        runs[i].endSignal = SIGTERM;
        runs[i].signalAfterMs = 1500;
        all.push_back(&runs[i]);
    }
    runAll(all);
    for (std::size_t i = 0; i < faults.size(); ++i) {
        SCOPED_TRACE(std::string(region.file) + ", " + faults[i].name);
        const ChildRun& r = runs[i];
        EXPECT_TRUE(r.signalled) << "the game did not keep running: " << r.describe();
        EXPECT_FALSE(r.hung);
        EXPECT_TRUE(r.exited) << r.describe();
        EXPECT_EQ(r.status, 0) << r.describe();
        EXPECT_EQ(r.err, "");
    }
}

TEST_P(SoundFaults, OtherSoundsIntactAndEverySoundPlays)
{
    const std::size_t broken = std::size_t(GetParam());
    const auto& regions = picotam::kSoundRegions;
    const platform::wave::Format output{platform::wave::Format::Sample::S16, platform::wave::kNativeBigEndian, 2,
                                        44100};
    for (const SoundFault& fault : soundFaults()) {
        SCOPED_TRACE(std::string(regions[broken].file) + ", " + fault.name);
        testsupport::GameFolder folder;
        fault.apply(folder.path() / regions[broken].file, regions[broken].cap);
        platform::headless::HeadlessApplication app;
        picotam::TForm1 form(app);
        ASSERT_NO_THROW(form.FormCreate());
        EXPECT_EQ(form.mode, 1);
        EXPECT_TRUE(app.errors().empty());
        for (std::size_t i = 0; i < regions.size(); ++i) {
            const auto& r = regions[i];
            std::string expected = fs::exists(folder.path() / r.file) ? folder.read(r.file) : "";
            expected.resize(r.cap, '\0');
            const std::string held(form.wavbuf.begin() + std::ptrdiff_t(r.first),
                                   form.wavbuf.begin() + std::ptrdiff_t(r.first + r.cap));
            EXPECT_TRUE(held == expected) << r.file << " is not what its file holds";
            // Played from the bank, as the player would: once and looping.
            platform::wave::Voice voice(output);
            std::vector<std::uint8_t> out(8192);
            voice.playOnce(form.wavbuf.data() + r.first, r.cap);
            if (i != broken) {
                EXPECT_TRUE(voice.playing()) << r.file;
            }
            for (int k = 0; k < 8; ++k)
                voice.fill(out.data(), int(out.size()));
            voice.playLoop(form.wavbuf.data() + r.first, r.cap);
            for (int k = 0; k < 8; ++k)
                voice.fill(out.data(), int(out.size()));
        }
        // Whatever the broken file held, its sound never reaches past its place.
        if (auto pcm = platform::wave::parse(form.wavbuf.data() + regions[broken].first, regions[broken].cap)) {
            EXPECT_LE(pcm->bytes.size(), regions[broken].cap);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachSound, SoundFaults, ::testing::Range(0, 8), [](const auto& info) {
    std::string n = picotam::kSoundRegions[std::size_t(info.param)].file;
    return n.substr(0, n.find('.'));
});

// ---------------------------------------------------------- end requests

// SIGINT, SIGTERM or SIGHUP (a terminal closing) at a few moments of an
// untouched game: start-up, the idle board. The program ends as a close
// would: exit status 0, nothing on stderr.
TEST(EndRequest, SigintSigtermAndSighupAtSeveralMomentsEndTheRealProgramCleanly)
{
    const int moments[] = {300, 1000, 2000};
    std::vector<std::unique_ptr<AssetCopy>> folders;
    std::vector<ChildRun> runs;
    for (int sig : {SIGINT, SIGTERM, SIGHUP})
        for (int ms : moments) {
            folders.push_back(std::make_unique<AssetCopy>());
            ChildRun r;
            r.cwd = folders.back()->path();
            r.endSignal = sig;
            r.signalAfterMs = ms;
            runs.push_back(r);
        }
    std::vector<ChildRun*> all;
    for (ChildRun& r : runs)
        all.push_back(&r);
    runAll(all);
    for (const ChildRun& r : runs) {
        SCOPED_TRACE(std::string(strsignal(r.endSignal)) + " after " + std::to_string(r.signalAfterMs) + " ms");
        EXPECT_TRUE(r.signalled) << r.describe();
        EXPECT_FALSE(r.hung);
        EXPECT_TRUE(r.exited) << r.describe();
        EXPECT_EQ(r.status, 0) << r.describe();
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
