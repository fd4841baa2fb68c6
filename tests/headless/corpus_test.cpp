// Picture and sound files written by other programs, read the way the game
// reads its own: BMP Suite through Surface::loadFromFile, and a collection of
// wave files stored into each region of the sound bank and played through a
// Voice. Every file found in the folders at start is a case of its own, so a
// file added there is covered without new code. Our own small files in
// tests/data/ run through the same checks: bmp-good/ must load, bmp-refused/
// (one fault each: runs or moves past a row, an index past the palette,
// sizes that claim more than the file, a colour without bits) must be
// refused (tests/qt/bmp_reference_test.cpp compares the pixels of every
// picture that loads with Qt's reader), wav/ holds sounds the fuzzer found
// (data chunks that claim up to 4 GiB, with or without the RIFF header, and
// a rate of 1 Hz that once stretched a region into a gigabyte of output; the
// sanitizer build caps allocations, so asking for that much fails).
//
// Run under the sanitizer build (scripts: .ci/run) to catch any read outside
// a picture or a sound region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "media/soundbank.h"
#include "platform/bmp.h"
#include "platform/platform.h"
#include "platform/surface.h"
#include "platform/voice.h"
#include "platform/wave.h"
#include "tests/support/printers.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PICOTAM_CORPUS_DIR;
const fs::path kOwnData = fs::path(PICOTAM_ASSETS_DIR) / ".." / "tests" / "data";

// One file of a folder; an empty path stands for a folder that is missing
// (group then names the folder).
struct CorpusFile {
    fs::path path;
    std::string group;  // the folder it sits in: g, q, b, x, pcm, odd, other, bad
};

// Names the file, not its bytes, when a case fails.
void PrintTo(const CorpusFile& file, std::ostream* os) { *os << file.path; }

// Every file of each folder; a missing folder stands as one case with an
// empty path, which fails.
std::vector<CorpusFile> gather(const std::vector<fs::path>& roots, const std::string& extension)
{
    std::vector<CorpusFile> files;
    for (const fs::path& root : roots) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            files.push_back({{}, root.filename().string()});
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
            if (entry.is_regular_file() && entry.path().extension() == extension)
                files.push_back({entry.path(), entry.path().parent_path().filename().string()});
        }
    }
    std::sort(files.begin(), files.end(), [](const CorpusFile& a, const CorpusFile& b) { return a.path < b.path; });
    return files;
}

std::string caseName(const ::testing::TestParamInfo<CorpusFile>& info)
{
    std::string name = info.param.path.empty() ? "FolderMissing_" + info.param.group
                                               : info.param.group + "_" + info.param.path.stem().string();
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

std::vector<std::uint8_t> readAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = v << 8 | (at + std::size_t(i) < b.size() ? b[at + std::size_t(i)] : 0u);
    return v;
}

// ---------------------------------------------------------------- pictures

class BmpSuite : public ::testing::TestWithParam<CorpusFile> { };

TEST_P(BmpSuite, GoodLoadsAtItsSizeBadIsRefusedNoneCrashes)
{
    const CorpusFile& file = GetParam();
    ASSERT_FALSE(file.path.empty()) << "no folder " << file.group << " of pictures (tests/data/corpus)";

    const platform::Surface before(3, 2, platform::rgb(1, 2, 3));
    platform::Surface picture = before;
    bool loaded = false;
    std::string message;
    try {
        picture.loadFromFile(file.path.string());
        loaded = true;
    } catch (const platform::FileError& e) {
        message = e.what();
    }

    if (loaded) {
        const std::vector<std::uint8_t> bytes = readAll(file.path);
        const bool core = le(bytes, 14, 4) == 12;
        const auto width = std::int32_t(le(bytes, 18, core ? 2 : 4));
        const auto height = std::int32_t(core ? le(bytes, 20, 2) : le(bytes, 22, 4));
        EXPECT_EQ(picture.width(), width);
        EXPECT_EQ(picture.height(), height < 0 ? -height : height);
        EXPECT_EQ(picture.pixels().size(), std::size_t(picture.width()) * std::size_t(picture.height()));
    } else {
        EXPECT_EQ(message, platform::invalidBitmapMessage());
        EXPECT_EQ(picture, before) << "a refused file must leave the surface as it was";
    }
    if (file.group == "g" || file.group == "bmp-good") {
        EXPECT_TRUE(loaded) << "refused: " << message;
    }
    // The suite's two pictures with an absurd density are whole and readable
    // otherwise: density does not change a pixel, and the game reads them.
    const bool densityOnly = file.path.filename() == "baddens1.bmp" || file.path.filename() == "baddens2.bmp";
    if ((file.group == "b" && !densityOnly) || file.group == "bmp-refused") {
        EXPECT_FALSE(loaded) << "a broken file was accepted";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, BmpSuite,
    ::testing::ValuesIn(gather({kCorpus / "bmpsuite", kOwnData / "bmp-good", kOwnData / "bmp-refused"}, ".bmp")),
    caseName);

// A run-length stream that jumps over pixels and ends without its end mark:
// what it leaves unset is the palette's first colour, every time.
TEST(BmpRuns, PixelsTheStreamLeavesUnsetAreIndexZero)
{
    const std::vector<std::uint8_t> stream = {
        2, 1,        // bottom row: index 1 twice
        0, 2, 1, 1,  // move one right and one up
        1, 2,        // top row, last pixel: index 2; then the file ends
    };
    std::vector<std::uint8_t> file(14 + 40 + 3 * 4);
    auto put = [&file](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            file[at + std::size_t(i)] = std::uint8_t(v >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put(2, std::uint32_t(file.size() + stream.size()), 4);
    put(10, std::uint32_t(file.size()), 4);
    put(14, 40, 4);
    put(18, 4, 4);  // width
    put(22, 2, 4);  // height, rows bottom-up
    put(26, 1, 2);
    put(28, 8, 2);
    put(30, 1, 4);  // run-length, 8 bits
    put(34, std::uint32_t(stream.size()), 4);
    put(46, 3, 4);         // colours used
    put(54, 0x030201, 4);  // index 0
    put(58, 0xff0000, 4);  // index 1: red
    put(62, 0x00ff00, 4);  // index 2: green
    file.insert(file.end(), stream.begin(), stream.end());

    const platform::Pixel blank = platform::rgb(3, 2, 1), red = platform::rgb(255, 0, 0),
                          green = platform::rgb(0, 255, 0);
    const std::vector<platform::Pixel> expected = {blank, blank, blank, green, red, red, blank, blank};
    // A surface of the picture's size is written in place: nothing of what
    // it held may show through.
    platform::Surface picture(4, 2, platform::rgb(9, 9, 9));
    ASSERT_TRUE(platform::decodeBmp(file.data(), file.size(), picture));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), picture.pixels().begin(), picture.pixels().end()));
}

// ------------------------------------------------------------------ sounds

// Output of the real player: 44.1 kHz, 16-bit stereo.
platform::wave::Format deviceFormat()
{
    return {platform::wave::Format::Sample::S16, platform::wave::kNativeBigEndian, 2, 44100};
}

// What of a wave file's samples lies inside its first cap bytes, its
// fields read in the file's byte order (big-endian for RIFX).
struct Samples {
    std::size_t dataBytes = 0;   // of the first data chunk
    std::size_t blockAlign = 0;  // bytes of a frame, or of an ADPCM block; 0 without a fmt chunk
};

Samples samplesWithin(const std::vector<std::uint8_t>& b, std::size_t cap)
{
    const bool big = b.size() >= 4 && std::memcmp(b.data(), "RIFX", 4) == 0;
    auto field = [&](std::size_t at, int bytes) {
        std::uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) {
            const std::size_t k = at + std::size_t(big ? i : bytes - 1 - i);
            v = v << 8 | (k < b.size() ? b[k] : 0u);
        }
        return v;
    };
    Samples s;
    const std::size_t end = std::min(b.size(), cap);
    for (std::size_t at = 12; at + 8 <= end;) {
        const std::uint32_t size = field(at + 4, 4);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && at + 22 <= end)
            s.blockAlign = field(at + 20, 2);
        if (std::memcmp(b.data() + at, "data", 4) == 0) {
            s.dataBytes = std::min<std::size_t>(size, end - (at + 8));
            break;
        }
        at += 8 + std::size_t(size) + (size & 1u);
    }
    return s;
}

class WavCorpus : public ::testing::TestWithParam<CorpusFile> { };

TEST_P(WavCorpus, PlaysFromEveryRegionOfTheBankWithoutReadingPastIt)
{
    const CorpusFile& file = GetParam();
    ASSERT_FALSE(file.path.empty()) << "no folder " << file.group << " of waves (tests/data/corpus)";
    const std::vector<std::uint8_t> bytes = readAll(file.path);

    for (const picotam::SoundRegion& r : picotam::kSoundRegions) {
        SCOPED_TRACE(r.file);
        // Exactly the region, as the bank stores a file: cut at the cap,
        // zeros after a shorter file.
        std::vector<std::uint8_t> region(r.cap, 0);
        std::copy_n(bytes.begin(), std::min(bytes.size(), r.cap), region.begin());

        platform::wave::Voice voice(deviceFormat());
        const platform::wave::Voice::Sound* sound = voice.prepare(region.data(), r.cap);
        std::vector<std::uint8_t> out(4096);

        voice.playOnce(region.data(), r.cap);
        const Samples samples = samplesWithin(bytes, r.cap);
        if (file.group == "pcm") {
            const bool hasFrames = samples.dataBytes > 0;
            EXPECT_EQ(sound != nullptr, hasFrames);
            EXPECT_EQ(voice.playing(), hasFrames);
        }
        // Every well-formed or merely odd wave of a kind the game decodes
        // (all of those in the collection) plays from a region that holds a
        // whole frame or block of it.
        if ((file.group == "pcm" || file.group == "other" || file.group == "odd") && samples.blockAlign > 0 &&
            samples.dataBytes >= samples.blockAlign) {
            EXPECT_NE(sound, nullptr) << "silent, with " << samples.dataBytes << " bytes of samples";
        }
        if (sound == nullptr) {
            EXPECT_FALSE(voice.playing());
            continue;
        }
        // Played once, it ends after its own length; looped, it goes on.
        const std::size_t buffers = sound->bytes.size() / out.size() + 1;
        for (std::size_t i = 0; i < buffers; ++i)
            voice.fill(out.data(), int(out.size()));
        EXPECT_FALSE(voice.playing());
        voice.playLoop(region.data(), r.cap);
        for (std::size_t i = 0; i < buffers + 1; ++i)
            voice.fill(out.data(), int(out.size()));
        EXPECT_TRUE(voice.looping());
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, WavCorpus, ::testing::ValuesIn(gather({kCorpus / "wav", kOwnData / "wav"}, ".wav")),
                         caseName);

}  // namespace
