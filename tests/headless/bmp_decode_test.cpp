// The picture decoder on pictures built here with known pixels: every kind
// it reads, what it refuses, and the limits on what a picture may claim and
// how long a picture file may be.
#include <gtest/gtest.h>

#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/bmp.h"
#include "platform/platform.h"
#include "tests/support/bmp_writer.h"

namespace {

namespace fs = std::filesystem;
using platform::Pixel;
using platform::rgb;
using platform::Surface;
using testsupport::BmpFile;
using testsupport::storeRows;

constexpr int kWidth = 3;  // odd: palette rows need padding
constexpr int kHeight = 2;

// Palette pictures: the index of each pixel, top row first.
const std::uint32_t kIndices[kHeight][kWidth] = {{0, 1, 2}, {3, 0, 1}};
const std::vector<std::uint32_t> kFour = {0x102030, 0xff0000, 0x00ff80, 0xfffffe};

Surface fromIndices(const std::vector<std::uint32_t>& palette, std::uint32_t indexMask = 3)
{
    Surface s(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            s.setPixel(x, y, palette[kIndices[y][x] & indexMask]);
    return s;
}

BmpFile palettePicture(std::uint16_t bits, std::vector<std::uint32_t> palette, std::uint32_t indexMask = 3)
{
    BmpFile f;
    f.width = kWidth;
    f.height = kHeight;
    f.bits = bits;
    f.palette = std::move(palette);
    f.pixels = storeRows(kWidth, kHeight, false, bits, [=](int x, int y) { return kIndices[y][x] & indexMask; });
    return f;
}

// Direct-colour pictures: channel values of known width and what each
// comes to on an 8-bit screen (the top value is full brightness).
struct Level {
    std::uint32_t raw;
    unsigned shown;
};
const std::map<int, std::vector<Level>> kLevels = {
    {4, {{0, 0}, {15, 255}, {8, 136}}},  {5, {{0, 0}, {31, 255}, {16, 132}}},     {6, {{0, 0}, {63, 255}, {32, 130}}},
    {8, {{0, 0}, {255, 255}, {77, 77}}}, {10, {{0, 0}, {1023, 255}, {512, 128}}},
};

// A picture whose pixel i (row by row, top first) takes level (i + c) % 3
// in colour c, placed by the masks (red, green, blue, then maybe alpha,
// which gets values that must not show).
struct Direct {
    BmpFile file;
    Surface expected;
};

Direct directPicture(std::uint16_t bits, std::uint32_t compression, std::uint32_t infoSize,
                     std::vector<std::uint32_t> masks, bool writeMasks = true, bool topDown = false)
{
    Direct d;
    d.expected = Surface(kWidth, kHeight);
    std::vector<std::uint32_t> words;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        std::uint32_t word = 0;
        unsigned shown[3] = {};
        for (std::size_t c = 0; c < masks.size(); ++c) {
            const int width = std::popcount(masks[c]);
            const int shift = std::countr_zero(masks[c]);
            if (c == 3) {  // alpha: anything
                word |= (std::uint32_t(i * 37 + 5) << shift) & masks[c];
                continue;
            }
            const Level& level = kLevels.at(width)[std::size_t(i + int(c)) % 3];
            word |= level.raw << shift;
            shown[c] = level.shown;
        }
        if (bits == 32 && masks.size() == 3 && compression == 0)
            word |= 0x5a000000u;  // the unused top byte of a plain 32-bit pixel
        if (bits == 16 && compression == 0)
            word |= 0x8000u;  // and the unused top bit of a plain 16-bit one
        words.push_back(word);
        d.expected.setPixel(i % kWidth, i / kWidth, rgb(shown[0], shown[1], shown[2]));
    }
    d.file.infoSize = infoSize;
    d.file.width = kWidth;
    d.file.height = topDown ? -kHeight : kHeight;
    d.file.bits = bits;
    d.file.compression = compression;
    if (writeMasks)
        d.file.masks = masks;
    d.file.pixels =
        storeRows(kWidth, kHeight, topDown, bits, [&](int x, int y) { return words[std::size_t(y * kWidth + x)]; });
    return d;
}

struct Accepted {
    const char* name;
    BmpFile file;
    Surface expected;
};

std::vector<Accepted> acceptedKinds()
{
    const std::vector<std::uint32_t> two = {0x000000, 0xffffff};
    std::vector<std::uint32_t> sixteen(16, 0x123456), all(256, 0x654321);
    std::copy(kFour.begin(), kFour.end(), sixteen.begin());
    std::copy(kFour.begin(), kFour.end(), all.begin());
    const std::uint32_t R8 = 0xff0000, G8 = 0x00ff00, B8 = 0x0000ff, A8 = 0xff000000u;
    std::vector<Accepted> v;
    v.push_back({"1-bit", palettePicture(1, two, 1), fromIndices(two, 1)});
    v.push_back({"2-bit", palettePicture(2, kFour), fromIndices(kFour)});
    v.push_back({"4-bit", palettePicture(4, sixteen), fromIndices(kFour)});
    v.push_back({"8-bit", palettePicture(8, all), fromIndices(kFour)});
    {
        BmpFile f = palettePicture(8, kFour);
        f.height = -kHeight;
        f.pixels = storeRows(kWidth, kHeight, true, 8, [](int x, int y) { return kIndices[y][x]; });
        v.push_back({"8-bit, top-down", f, fromIndices(kFour)});
    }
    {
        BmpFile f = palettePicture(8, kFour);
        f.densityX = 1;
        f.densityY = 100;
        v.push_back({"density 1 x 100 pixels a metre", f, fromIndices(kFour)});
    }
    {
        BmpFile f = palettePicture(8, kFour);
        f.infoSize = 12;
        v.push_back({"OS/2 12-byte header", f, fromIndices(kFour)});
    }
    const struct {
        const char* name;
        Direct d;
    } direct[] = {
        {"16-bit plain (5-5-5)", directPicture(16, 0, 40, {0x7c00, 0x03e0, 0x001f}, false)},
        {"16-bit bit fields 5-6-5", directPicture(16, 3, 40, {0xf800, 0x07e0, 0x001f})},
        {"16-bit 4-4-4-4 with alpha, 124-byte header", directPicture(16, 3, 124, {0x0f00, 0x00f0, 0x000f, 0xf000})},
        {"24-bit", directPicture(24, 0, 40, {R8, G8, B8}, false)},
        {"24-bit, 108-byte header", directPicture(24, 0, 108, {R8, G8, B8}, false)},
        {"32-bit plain", directPicture(32, 0, 40, {R8, G8, B8}, false)},
        {"32-bit bit fields, blue high", directPicture(32, 3, 40, {0x0000ff00, 0x00ff0000, 0xff000000})},
        {"32-bit bit fields, top-down", directPicture(32, 3, 40, {R8, G8, B8}, true, true)},
        {"32-bit, 52-byte header", directPicture(32, 3, 52, {0x0000ff00, 0x00ff0000, 0xff000000})},
        {"32-bit, 56-byte header with alpha", directPicture(32, 3, 56, {R8, G8, B8, A8})},
        {"32-bit, 108-byte header with alpha", directPicture(32, 3, 108, {R8, G8, B8, A8})},
        {"32-bit, 124-byte header with alpha low", directPicture(32, 3, 124, {0xff000000, 0xff0000, 0xff00, 0xff})},
        {"32-bit alpha bit fields (compression 6)", directPicture(32, 6, 40, {R8, G8, B8, A8})},
        {"32-bit 10-10-10-2", directPicture(32, 3, 124, {0x3ff00000, 0x000ffc00, 0x000003ff, 0xc0000000})},
    };
    for (const auto& c : direct)
        v.push_back({c.name, c.d.file, c.d.expected});
    return v;
}

// Where two surfaces first differ; empty when they are the same.
std::string difference(const Surface& got, const Surface& expected)
{
    auto size = [](const Surface& s) { return std::to_string(s.width()) + " x " + std::to_string(s.height()); };
    if (got.width() != expected.width() || got.height() != expected.height())
        return "size " + size(got) + ", not " + size(expected);
    for (int y = 0; y < got.height(); ++y)
        for (int x = 0; x < got.width(); ++x)
            if (got.pixel(x, y) != expected.pixel(x, y)) {
                char text[80];
                std::snprintf(text, sizeof text, "(%d, %d) is %06x, not %06x", x, y, got.pixel(x, y),
                              expected.pixel(x, y));
                return text;
            }
    return "";
}

bool decode(const std::string& bytes, Surface& out)
{
    return platform::decodeBmp(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), out);
}

TEST(BmpDecode, EveryKindGivesItsKnownPixels)
{
    for (const Accepted& a : acceptedKinds()) {
        SCOPED_TRACE(a.name);
        // Once into a surface of another size, once into one of the
        // picture's own size (written in place): the same pixels.
        for (Surface s : {Surface(1, 1, 0x777777), Surface(kWidth, kHeight, 0x777777)}) {
            ASSERT_TRUE(decode(a.file.bytes(), s));
            EXPECT_EQ(difference(s, a.expected), "");
        }
    }
}

// A run-length picture of w x h whose stream sets one pixel in the bottom
// left corner: a kilobyte file, whatever it claims.
BmpFile runLengthClaim(std::int32_t width, std::int32_t height)
{
    BmpFile f;
    f.width = width;
    f.height = height;
    f.bits = 8;
    f.compression = 1;
    f.palette = {0x000000, 0xff0000};
    f.pixels = {1, 1, 0, 1};  // one pixel of index 1, then the end of the bitmap
    f.pixels.resize(1024, 0);
    return f;
}

TEST(BmpDecode, ClaimsUpToTheLimitsAreReadBeyondThemRefused)
{
    // The limits themselves: the widest and the tallest picture that may
    // claim every pixel it can.
    for (const auto& [w, h] :
         {std::pair{platform::kMaxPictureSide, platform::kMaxPicturePixels / platform::kMaxPictureSide},
          std::pair{platform::kMaxPicturePixels / platform::kMaxPictureSide, platform::kMaxPictureSide}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        Surface s;
        ASSERT_TRUE(decode(runLengthClaim(std::int32_t(w), std::int32_t(h)).bytes(), s));
        EXPECT_EQ(s.width(), w);
        EXPECT_EQ(s.height(), h);
        EXPECT_EQ(s.pixel(0, int(h) - 1), rgb(255, 0, 0));
        EXPECT_EQ(s.pixel(1, int(h) - 1), 0u);
    }
    const struct {
        std::int32_t width, height;
    } refused[] = {
        {platform::kMaxPictureSide + 1, 1},
        {1, platform::kMaxPictureSide + 1},
        {4097, 4097},    // sides within, pixels not
        {32768, 32768},  // 5 GB once
        {0x7fffffff, 0x7fffffff},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(std::to_string(r.width) + " x " + std::to_string(r.height));
        Surface s(2, 2, 0x010203);
        const Surface before = s;
        EXPECT_FALSE(decode(runLengthClaim(r.width, r.height).bytes(), s));
        EXPECT_EQ(difference(s, before), "");
    }
}

TEST(BmpDecode, MalformedHeadersAreRefused)
{
    const std::uint32_t R8 = 0xff0000, G8 = 0x00ff00, B8 = 0x0000ff;
    std::vector<std::pair<const char*, std::string>> cases;
    {
        BmpFile f = directPicture(32, 3, 40, {R8, G8, B8}).file;
        f.masks[0] = 0xf00f0000u;
        cases.emplace_back("a red mask with a gap", f.bytes());
        f.masks[0] = 0x00ffff00u;
        cases.emplace_back("red over green", f.bytes());
    }
    {
        BmpFile f = directPicture(16, 3, 40, {0xf800, 0x07e0, 0x001f}).file;
        f.masks[2] = 0x10000;
        cases.emplace_back("blue past a 16-bit pixel", f.bytes());
    }
    {
        BmpFile f = directPicture(24, 0, 40, {R8, G8, B8}, false).file;
        f.compression = 3;
        f.masks = {R8, G8, B8};
        cases.emplace_back("bit fields at 24 bits", f.bytes());
    }
    {
        BmpFile f = directPicture(32, 3, 64, {R8, G8, B8}).file;
        cases.emplace_back("compression 3 under the OS/2 header (Huffman)", f.bytes());
    }
    {
        std::string b = palettePicture(8, kFour).bytes();
        b[10] = 14 + 20;  // the pixels inside the header
        cases.emplace_back("pixels inside the header", b);
    }
    cases.emplace_back("2-bit, an index past the palette", palettePicture(2, {kFour[0], kFour[1], kFour[2]}).bytes());
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        Surface s;
        EXPECT_FALSE(decode(bytes, s));
        EXPECT_EQ(s.width(), 0);
    }
}

// ------------------------------------------------------------- files

class PictureFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        path_ = fs::temp_directory_path() / ("picotam-bmp-" + std::to_string(::getpid()) + ".bmp");
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove(path_, ec);
    }
    // A small valid picture, then zeros up to size bytes (a sparse file).
    void write(std::uint64_t size) const
    {
        {
            std::ofstream out(path_, std::ios::binary | std::ios::trunc);
            out << palettePicture(8, kFour).bytes();
        }
        fs::resize_file(path_, size);
    }
    std::string load(Surface& s) const
    {
        try {
            s.loadFromFile(path_.string());
        } catch (const platform::FileError& e) {
            return e.what();
        }
        return "";
    }

    fs::path path_;
};

TEST_F(PictureFile, UpToTheLongestPictureFileIsReadLongerOnesRefusedByTheirLength)
{
    Surface s;
    write(platform::kMaxPictureFileBytes);
    EXPECT_EQ(load(s), "");
    EXPECT_EQ(difference(s, fromIndices(kFour)), "");

    Surface t(2, 2, 0x010203);
    for (std::uint64_t size : {platform::kMaxPictureFileBytes + 1, std::uint64_t(1) << 40}) {
        SCOPED_TRACE(size);
        write(size);
        EXPECT_EQ(load(t), platform::invalidBitmapMessage());
        EXPECT_EQ(difference(t, Surface(2, 2, 0x010203)), "");
    }
}

}  // namespace
