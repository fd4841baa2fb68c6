// The game's picture decoder (platform/bmp.cpp, plain C++) against Qt's BMP
// reader on every picture of the BMP Suite, of tests/data/ and of the game:
// wherever Qt reads a picture, the decoder gives the same pixels.
//
// The exceptions are pictures Qt gets wrong or refuses. Each is checked
// against another picture of the suite that shows the same image, one that
// Qt and the decoder agree on (the suite draws one image in every format),
// within what the picture's channel widths can hold. 2-bit pictures, which
// Qt refuses and the suite has no match for, are checked on a picture with
// known pixels (BmpDecode.EveryKindGivesItsKnownPixels).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/surface.h"
#include "tests/support/qt_bmp_reader.h"

namespace {

namespace fs = std::filesystem;

const fs::path kSuite = fs::path(PICOTAM_CORPUS_DIR) / "bmpsuite";
const fs::path kAssets = PICOTAM_ASSETS_DIR;
const fs::path kOwnData = kAssets / ".." / "tests" / "data";

// A picture Qt gets wrong or refuses, the suite's picture of the same image
// it is checked against instead, and the bits its red, green and blue
// channels have.
struct SameImage {
    const char* file;  // inside the suite
    const char* as;
    int bits[3];
    const char* why;
};

const char* const kShifts = "Qt shifts channels narrower than 8 bits up without scaling (31 of 31 is 248, not 255)";
const char* const kWide = "Qt garbles channels wider than 8 bits";
const SameImage kSameImage[] = {
    {"g/rgb16.bmp", "g/rgb24.bmp", {5, 5, 5}, kShifts},
    {"g/rgb16bfdef.bmp", "g/rgb24.bmp", {5, 5, 5}, kShifts},
    {"g/rgb16-565.bmp", "g/rgb24.bmp", {5, 6, 5}, kShifts},
    {"g/rgb16-565pal.bmp", "g/rgb24.bmp", {5, 6, 5}, kShifts},
    {"q/rgb16faketrns.bmp", "g/rgb24.bmp", {5, 5, 5}, kShifts},
    {"q/rgb16-231.bmp", "g/rgb24.bmp", {2, 3, 1}, kShifts},
    {"q/rgb16-3103.bmp", "g/rgb24.bmp", {3, 10, 3}, kWide},
    {"q/rgb32-111110.bmp", "g/rgb24.bmp", {11, 11, 10}, kWide},
    {"q/rgb32-7187.bmp", "g/rgb24.bmp", {7, 18, 7}, kWide},
    {"q/rgb32h52.bmp", "g/rgb24.bmp", {8, 8, 8}, "Qt refuses the 52-byte header"},
    {"q/rgba16-5551.bmp", "g/rgb24.bmp", {5, 5, 5}, kShifts},
    {"q/rgba16-4444.bmp", "q/rgba32-1.bmp", {4, 4, 4}, kShifts},
    {"q/rgba16-1924.bmp", "q/rgba32-1.bmp", {1, 9, 2}, kWide},
    {"q/rgba32-1010102.bmp", "q/rgba32-1.bmp", {10, 10, 10}, kWide},
    {"q/rgba32-61754.bmp", "q/rgba32-1.bmp", {6, 17, 5}, kWide},
    {"q/rgba32-81284.bmp", "q/rgba32-1.bmp", {8, 12, 8}, kWide},
    {"q/rgba32h56.bmp", "q/rgba32-1.bmp", {8, 8, 8}, "Qt refuses the 56-byte header"},
    {"q/rgba32abf.bmp", "q/rgba32-1.bmp", {8, 8, 8}, "Qt refuses alpha bit fields (compression 6)"},
    {"q/pal8os2sp.bmp", "g/pal8os2.bmp", {8, 8, 8}, "Qt reads a short OS/2 palette as a full one"},
};
// Qt refuses them; checked on a picture with known pixels.
const char* const kTwoBit[] = {"q/pal2.bmp", "q/pal2color.bmp"};

struct Picture {
    fs::path path;
    std::string name;  // "g/rgb24.bmp", "assets/borg0.bmp", "bmp-good/pal8-8x4.bmp"
    bool brokenOnPurpose = false;
};

void PrintTo(const Picture& p, std::ostream* os) { *os << p.name; }

std::vector<Picture> pictures()
{
    // Each folder, and what its pictures are called in the test's name.
    const std::pair<fs::path, std::string> folders[] = {{kSuite, ""},
                                                        {kOwnData / "bmp-good", "bmp-good/"},
                                                        {kOwnData / "bmp-refused", "bmp-refused/"},
                                                        {kAssets, "assets/"}};
    std::vector<Picture> all;
    for (const auto& [root, prefix] : folders) {
        std::error_code ec;
        if (!fs::is_directory(root, ec)) {
            all.push_back({{}, prefix, false});  // fails: the folder is missing
            continue;
        }
        for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".bmp")
                continue;
            const std::string name = prefix + entry.path().lexically_relative(root).string();
            all.push_back({entry.path(), name, name.rfind(root == kSuite ? "b/" : "bmp-refused/", 0) == 0});
        }
    }
    std::sort(all.begin(), all.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
    return all;
}

std::vector<std::uint8_t> readAll(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

bool ours(const fs::path& path, platform::Surface& out)
{
    const std::vector<std::uint8_t> bytes = readAll(path);
    return platform::decodeBmp(bytes.data(), bytes.size(), out);
}

unsigned channel(platform::Pixel p, int c) { return (p >> (16 - 8 * c)) & 0xffu; }  // c: red, green, blue

// Within one step of each channel's width of the same image; black and
// white exactly (the top value of a channel is full brightness).
void expectSameImage(const platform::Surface& got, const SameImage& s)
{
    platform::Surface reference;
    ASSERT_TRUE(ours(kSuite / s.as, reference));
    ASSERT_EQ(got.width(), reference.width());
    ASSERT_EQ(got.height(), reference.height());
    std::size_t far = 0, notExact = 0;
    for (std::size_t i = 0; i < got.pixels().size(); ++i) {
        const platform::Pixel a = got.pixels()[i], b = reference.pixels()[i];
        for (int c = 0; c < 3; ++c) {
            const int step = int((255 + (1u << s.bits[c]) - 2) / ((1u << s.bits[c]) - 1));  // 255 / top, rounded up
            far += std::abs(int(channel(a, c)) - int(channel(b, c))) > step;
        }
        notExact += (b == 0 || b == 0xffffff) && a != b;
    }
    EXPECT_EQ(far, 0u) << "pixels further than a step from " << s.as;
    EXPECT_EQ(notExact, 0u) << "black or white pixels of " << s.as << " that are not";
}

class AgainstQt : public ::testing::TestWithParam<Picture> { };

TEST_P(AgainstQt, WhereQtReadsAPictureTheDecoderGivesTheSamePixels)
{
    const Picture& p = GetParam();
    ASSERT_FALSE(p.path.empty()) << "no folder of pictures " << p.name;
    const std::vector<std::uint8_t> bytes = readAll(p.path);
    platform::Surface mine, viaQt;
    const bool read = platform::decodeBmp(bytes.data(), bytes.size(), mine);
    const bool qtRead = testsupport::decodeBmpWithQt(bytes.data(), bytes.size(), viaQt);

    for (const SameImage& s : kSameImage) {
        if (p.name == s.file) {
            SCOPED_TRACE(s.why);
            ASSERT_TRUE(read);
            expectSameImage(mine, s);
            return;
        }
    }
    if (std::find(std::begin(kTwoBit), std::end(kTwoBit), p.name) != std::end(kTwoBit)) {
        EXPECT_TRUE(read);
        EXPECT_FALSE(qtRead) << "Qt reads 2-bit pictures now: drop them from the exceptions";
        return;
    }
    if (!read) {
        // Qt reads some broken files, inventing what is missing or out of
        // range (rows cut off, runs past a row, indices past the palette);
        // the decoder refuses them (the corpus test checks which).
        EXPECT_TRUE(!qtRead || p.brokenOnPurpose) << "Qt reads a picture the decoder refuses";
        return;
    }
    ASSERT_TRUE(qtRead) << "the decoder reads a picture Qt refuses: check it another way and list it here";
    ASSERT_EQ(mine.width(), viaQt.width());
    ASSERT_EQ(mine.height(), viaQt.height());
    const std::uint32_t compression = bytes[30] | std::uint32_t(bytes[31]) << 8;
    const bool runs = bytes[14] != 12 && (compression == 1 || compression == 2);
    // Pixels a run-length stream leaves unset are index 0 here and whatever
    // Qt's memory held there.
    const std::size_t palette = 14 + bytes[14];
    const platform::Pixel unset = platform::rgb(bytes[palette + 2], bytes[palette + 1], bytes[palette]);
    std::size_t differ = 0;
    for (std::size_t i = 0; i < mine.pixels().size(); ++i)
        differ += mine.pixels()[i] != viaQt.pixels()[i] && !(runs && mine.pixels()[i] == unset);
    EXPECT_EQ(differ, 0u) << "pixels differ from Qt's";
}

INSTANTIATE_TEST_SUITE_P(Pictures, AgainstQt, ::testing::ValuesIn(pictures()),
                         [](const ::testing::TestParamInfo<Picture>& info) {
                             std::string name = info.param.path.empty()
                                                    ? "FolderMissing_" + info.param.name
                                                    : info.param.name.substr(0, info.param.name.size() - 4);
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             }
                             return name;
                         });

}  // namespace
