// The wave images held in memory and the one voice that plays them, as
// both backends use them.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "platform/voice.h"
#include "platform/wave.h"
#include "tests/support/wave_writer.h"

namespace {

// ------------------------------------------------------------ wave images

using platform::wave::Format;
using Sample = Format::Sample;
using testsupport::waveFile;
constexpr std::size_t kHeader = testsupport::kWaveHeader;
constexpr bool kBig = platform::wave::kNativeBigEndian;

Format deviceFormat(Sample sample, int channels, int rate, bool bigEndian = kBig)
{
    return Format{sample, bigEndian, channels, rate};
}

// A region of exactly `size` bytes holding the start of image, zero after it.
std::vector<std::uint8_t> region(const std::vector<std::uint8_t>& image, std::size_t size)
{
    std::vector<std::uint8_t> r(size, 0);
    std::memcpy(r.data(), image.data(), std::min(size, image.size()));
    return r;
}

TEST(WaveParse, RegionBoundsWhatIsDecoded)
{
    const auto stereo16 = waveFile(16, 2, 22050, 1000);  // 4-byte frames, 4000 data bytes
    const auto mono8 = waveFile(8, 1, 11025, 5000);
    struct Case {
        const char* what;
        const std::vector<std::uint8_t>* image;
        std::size_t size;
        bool playable;
        std::size_t frames;
    } cases[] = {
        {"whole file", &stereo16, stereo16.size(), true, 1000},
        {"data cut inside a frame", &stereo16, kHeader + 4 * 300 + 3, true, 300},
        {"data chunk header only", &stereo16, kHeader, true, 0},
        {"cut inside the headers", &stereo16, 40, false, 0},
        {"8-bit mono cut at a cap", &mono8, 2900, true, 2900 - kHeader},
        {"file shorter than its region", &mono8, 6000, true, 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sized to the region exactly: a read past it is a sanitizer error.
        const std::vector<std::uint8_t> bytes = region(*c.image, c.size);
        const auto pcm = platform::wave::parse(bytes.data(), bytes.size());
        ASSERT_EQ(pcm.has_value(), c.playable);
        if (!pcm)
            continue;
        EXPECT_EQ(pcm->frames(), c.frames);
        EXPECT_EQ(pcm->bytes.size(), c.frames * pcm->frameSize());
        // The frames are the file's own bytes.
        const std::size_t compared = std::min(pcm->bytes.size(), c.image->size() - kHeader);
        if (compared > 0) {
            EXPECT_EQ(0, std::memcmp(pcm->bytes.data(), c.image->data() + kHeader, compared));
        }
    }
}

TEST(WaveParse, NoWaveIsSilence)
{
    const std::vector<std::uint8_t> zeros(5600, 0);
    EXPECT_FALSE(platform::wave::parse(zeros.data(), zeros.size()));
    std::vector<std::uint8_t> junk(300, 0xa5);
    std::memcpy(junk.data(), "RIFF\xff\xff\xff\x7fWAVEfmt ", 16);
    EXPECT_FALSE(platform::wave::parse(junk.data(), junk.size()));
    EXPECT_FALSE(platform::wave::parse(nullptr, 100));
    EXPECT_FALSE(platform::wave::parse(zeros.data(), 0));
}

// --------------------------------------------------------------- the voice

// Output equal to the 8-bit images' format, so bytes compare one to one.
class VoiceTest : public ::testing::Test {
protected:
    std::vector<std::uint8_t> fill(int len)
    {
        std::vector<std::uint8_t> out(std::size_t(len), 0xee);
        voice.fill(out.data(), len);
        return out;
    }
    static std::vector<std::uint8_t> samples(const std::vector<std::uint8_t>& image)
    {
        return {image.begin() + kHeader, image.end()};
    }

    // Each sample of faded lies between silence and the same sample of whole,
    // and the fade never turns back up.
    static void expectFadeOf(const std::vector<int>& whole, const std::vector<int>& faded)
    {
        double gain = 1;
        for (std::size_t i = 0; i < faded.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(std::abs(faded[i]), std::abs(whole[i]) + 1);
            EXPECT_GE(faded[i] * whole[i], 0);
            if (std::abs(whole[i]) >= 20) {  // rounding blurs the gain of small samples
                const double g = double(faded[i]) / whole[i];
                EXPECT_LE(g, gain + 0.05);
                gain = g;
            }
        }
    }

    platform::wave::Voice voice{deviceFormat(Sample::U8, 1, 11025)};
    std::vector<std::uint8_t> a = waveFile(8, 1, 11025, 100, [](std::size_t i) { return std::uint8_t(i + 1); });
    std::vector<std::uint8_t> b = waveFile(8, 1, 11025, 150, [](std::size_t i) { return std::uint8_t(200 - i); });
};

TEST_F(VoiceTest, OnceThenSilence)
{
    voice.playOnce(a.data(), a.size());
    const auto out = fill(150);
    const auto expect = samples(a);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](std::uint8_t s) { return s == 0x80; }));
    EXPECT_FALSE(voice.playing());
}

TEST_F(VoiceTest, LoopStartsOverUntilStopped)
{
    voice.playLoop(a.data(), a.size());
    const auto out = fill(250);
    const auto expect = samples(a);
    for (std::size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(out[i], expect[i % 100]) << "at " << i;
    EXPECT_TRUE(voice.looping());

    voice.stop(b.data());  // not the loop's image
    EXPECT_TRUE(voice.playing());
    voice.stop(a.data());
    EXPECT_FALSE(voice.playing());
    // The loop fades out from where it stood, then silence.
    const std::size_t ramp = voice.rampFrames();
    ASSERT_GT(ramp, 20u);
    ASSERT_LE(ramp, 100u);
    EXPECT_TRUE(voice.sounding());
    const auto fading = fill(int(ramp));
    std::vector<int> whole, faded;
    for (std::size_t i = 0; i < ramp; ++i) {
        whole.push_back(expect[(250 + i) % 100] - 0x80);
        faded.push_back(fading[i] - 0x80);
    }
    expectFadeOf(whole, faded);
    EXPECT_LE(std::abs(faded.back()), 1);
    EXPECT_FALSE(voice.sounding());
    EXPECT_EQ(fill(10), std::vector<std::uint8_t>(10, 0x80));
}

TEST_F(VoiceTest, OneVoice)
{
    voice.playLoop(a.data(), a.size());
    fill(30);
    voice.playOnce(b.data(), b.size());  // ends the loop, starts from b's first frame
    const auto out = fill(150);
    // b at once; under its first frames, the loop fading out from where it stood.
    const auto expect = samples(b);
    const std::size_t ramp = voice.rampFrames();
    std::vector<int> whole, faded;
    for (std::size_t i = 0; i < ramp; ++i) {
        whole.push_back(samples(a)[(30 + i) % 100] - 0x80);
        faded.push_back(out[i] - expect[i]);
    }
    expectFadeOf(whole, faded);
    EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(ramp), out.end(), expect.begin() + std::ptrdiff_t(ramp)));
    EXPECT_EQ(voice.playingImage(), nullptr);

    // A silent image ends what plays too.
    const std::vector<std::uint8_t> zeros(200, 0);
    voice.playLoop(a.data(), a.size());
    voice.playOnce(zeros.data(), zeros.size());
    EXPECT_FALSE(voice.playing());
}

TEST_F(VoiceTest, LoopWithoutFramesIsSilentAndReturns)
{
    const auto empty = waveFile(8, 1, 11025, 0);
    voice.playLoop(empty.data(), empty.size());
    EXPECT_EQ(fill(64), std::vector<std::uint8_t>(64, 0x80));  // would spin forever
    EXPECT_FALSE(voice.playing());
}

// One sample of format at `at` in full scale, read without the voice's code.
float heardSample(const std::uint8_t* at, const Format& format)
{
    const std::size_t bytes = format.sampleBytes();
    std::uint32_t raw = 0;
    for (std::size_t b = 0; b < bytes; ++b)
        raw |= std::uint32_t(at[b]) << (8 * (format.bigEndian ? bytes - 1 - b : b));
    switch (format.sample) {
    case Sample::U8: return float(int(raw) - 128) / 128;
    case Sample::S8: return float(std::int8_t(raw)) / 128;
    case Sample::U16: return float(int(raw) - 32768) / 32768;
    case Sample::S16: return float(std::int16_t(raw)) / 32768;
    case Sample::S32: return float(double(std::int32_t(raw)) / 2147483648.0);
    case Sample::F32: {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return f;
    }
    }
    return NAN;
}

TEST(Voice, FadesOutInEveryOutputFormat)
{
    // A loop held at +0.5 (0xc0), stopped: each output format, read back
    // sample by sample, falls from +0.5 to silence without turning back.
    const auto image = waveFile(8, 1, 11025, 400, [](std::size_t) { return std::uint8_t(0xc0); });
    const Format formats[] = {
        {Sample::U8, false, 2, 11025},  {Sample::S8, false, 2, 11025},  {Sample::U16, false, 2, 11025},
        {Sample::S16, false, 2, 11025}, {Sample::S16, true, 2, 11025},  {Sample::S32, false, 2, 11025},
        {Sample::S32, true, 2, 11025},  {Sample::F32, false, 2, 11025}, {Sample::F32, true, 2, 11025},
    };
    for (const Format& format : formats) {
        SCOPED_TRACE(std::to_string(int(format.sample)) + (format.bigEndian ? " big-endian" : " little-endian"));
        platform::wave::Voice voice(format);
        const int frame = int(format.frameBytes());
        const int ramp = int(voice.rampFrames());
        ASSERT_GT(ramp, 0);
        std::vector<std::uint8_t> out(std::size_t(frame) * 200);
        voice.playLoop(image.data(), image.size());
        voice.fill(out.data(), frame * 100);
        voice.stop(image.data());
        voice.fill(out.data() + frame * 100, frame * 100);

        std::vector<float> heard(200 * 2);
        for (std::size_t i = 0; i < heard.size(); ++i)
            heard[i] = heardSample(out.data() + i * format.sampleBytes(), format);

        const float level = 0.5f, grain = 1.0f / 64;  // 8-bit steps, U16's off-centre silence
        EXPECT_NEAR(heard[2 * 99], level, grain);
        for (int i = 100; i < 200; ++i) {
            for (int c = 0; c < 2; ++c) {
                const float v = heard[std::size_t(2 * i + c)];
                const float before = heard[std::size_t(2 * (i - 1) + c)];
                ASSERT_LE(v, before + grain) << "frame " << i << " turns back up";
                ASSERT_GE(v, -grain) << "frame " << i;
                if (i == 100) {
                    ASSERT_GT(v, level - 2 * grain) << "the fade starts where the loop stood";
                }
                if (i >= 100 + ramp) {
                    ASSERT_NEAR(v, 0, grain) << "frame " << i << " is past the fade";
                }
            }
        }
    }
}

TEST(Voice, AFadeUnderTheNextSoundNeverReachesFullScale)
{
    // A loop held at +0.8 (0xe6) started again: the first turn fades out
    // under the second, which starts at once. Their sum would reach 1.6;
    // what is heard stays under full scale in every kind of sample and never
    // below the loop's own level.
    const auto image = waveFile(8, 1, 11025, 400, [](std::size_t) { return std::uint8_t(0xe6); });
    for (const Sample sample : {Sample::U8, Sample::S16, Sample::S32, Sample::F32}) {
        const Format format = deviceFormat(sample, 1, 44100);
        SCOPED_TRACE(int(sample));
        platform::wave::Voice voice(format);
        const std::size_t frame = format.frameBytes();
        std::vector<std::uint8_t> out(frame * 400);
        voice.playLoop(image.data(), image.size());
        voice.fill(out.data(), int(frame * 100));
        voice.playLoop(image.data(), image.size());
        voice.fill(out.data() + frame * 100, int(frame * 300));
        float loudest = 0;
        for (std::size_t i = 100; i < 400; ++i) {
            const float v = heardSample(out.data() + i * frame, format);
            ASSERT_GE(v, 0.78f) << "frame " << i;
            loudest = std::max(loudest, v);
        }
        EXPECT_LT(loudest, 0.971f);
        EXPECT_GT(loudest, 0.9f) << "the fade is not heard at all";
    }
}

TEST(Voice, ConvertsOnceToTheOutputFormat)
{
    // 8-bit mono at 11025 Hz played on 16-bit stereo at 22050 Hz: twice the
    // frames, four bytes each.
    platform::wave::Voice voice(deviceFormat(Sample::S16, 2, 22050));
    const auto image = waveFile(8, 1, 11025, 500, [](std::size_t) { return std::uint8_t(0xc0); });
    const auto* sound = voice.prepare(image.data(), image.size());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->bytes.size(), 500u * 2 * 4);
    std::vector<std::int16_t> mid(8);
    std::memcpy(mid.data(), sound->bytes.data() + 1000, 16);
    for (std::int16_t s : mid)
        EXPECT_NEAR(s, 0x4000, 0x400);                            // (0xc0 - 0x80) << 8
    EXPECT_EQ(voice.prepare(image.data(), image.size()), sound);  // kept, not decoded again
}

// ------------------------------------------------------ decoding, converting

using testsupport::encodedWaveFile;
using testsupport::extensibleTail;
using testsupport::WaveFormat;

// Each value's lowest `bytes` bytes, lowest first.
template <typename T>
std::vector<std::uint8_t> littleEndian(const std::vector<T>& values, std::size_t bytes = sizeof(T))
{
    std::vector<std::uint8_t> v;
    for (T x : values) {
        std::uint64_t raw = 0;
        std::memcpy(&raw, &x, sizeof x);
        for (std::size_t b = 0; b < bytes; ++b)
            v.push_back(std::uint8_t(raw >> (8 * b)));
    }
    return v;
}

// What a voice of 32-bit floats at the sound's own rate and channels makes
// of image: the decoded samples themselves.
std::vector<float> heardAsFloats(const std::vector<std::uint8_t>& image, int channels, int rate)
{
    platform::wave::Voice voice(deviceFormat(Sample::F32, channels, rate));
    const auto* sound = voice.prepare(image.data(), image.size());
    if (sound == nullptr)
        return {};
    std::vector<float> out(sound->bytes.size() / sizeof(float));
    std::memcpy(out.data(), sound->bytes.data(), out.size() * sizeof(float));
    return out;
}

TEST(WaveDecode, EveryEncodingGivesItsSamples)
{
    const float s16 = 1.0f / 32768;
    // IMA ADPCM, one block a channel of one 4-byte word: codes 7 7 7 15 0 8 4 2
    // from 0 (left) and 1000 (right) at the first step, worked out by hand.
    const std::vector<std::uint8_t> ima = {0x00, 0x00, 0,    0,    0xe8, 0x03, 0, 0,  // headers
                                           0x77, 0xf7, 0x80, 0x24,                    // left
                                           0x77, 0xf7, 0x80, 0x24};                   // right
    const std::vector<float> imaLeft = {0, 11, 41, 104, -32, -13, -30, 116, 213};
    std::vector<float> imaStereo;
    for (float v : imaLeft) {
        imaStereo.push_back(v * s16);
        imaStereo.push_back((v + 1000) * s16);
    }
    // Microsoft ADPCM: predictor 1 (2 s1 - s2), step 16, s1 100, s2 50, then
    // codes 1 7 -1 -8, the step after each 16, 38, 34 (worked out by hand).
    std::vector<std::uint8_t> msFormat = {32, 0, 6, 0, 7, 0};
    for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232})
        testsupport::put16(msFormat, unsigned(c) & 0xffffu);
    const std::vector<std::uint8_t> ms = {1, 16, 0, 100, 0, 50, 0, 0x17, 0xf8};

    struct Case {
        const char* what;
        WaveFormat format;
        std::vector<std::uint8_t> data;
        std::vector<float> expected;  // interleaved
        bool riffHeader = true;       // false: the file starts at "WAVE"
    } cases[] = {
        {"8-bit PCM", {1, 1, 11025, 1, 8}, {0x00, 0x80, 0xff, 0x40}, {-1, 0, 127 / 128.0f, -0.5f}},
        {"16-bit PCM, stereo",
         {1, 2, 22050, 4, 16},
         littleEndian<std::int16_t>({-32768, 32767, 16384, -8192}),
         {-1, 32767 * s16, 0.5f, -0.25f}},
        {"24-bit PCM",
         {1, 1, 44100, 3, 24},
         littleEndian<std::int32_t>({-8388608, 8388607, 4194304, -1}, 3),
         {-1, 8388607 / 8388608.0f, 0.5f, -1 / 8388608.0f}},
        {"24-bit PCM in the low bytes of 4", {1, 2, 48000, 8, 24}, {0, 0, 0x80, 0xff, 0, 0, 0x40, 0}, {-1, 0.5f}},
        {"32-bit PCM",
         {1, 1, 48000, 4, 32},
         littleEndian<std::int32_t>({INT32_MIN, 0x40000000, -0x20000000}),
         {-1, 0.5f, -0.25f}},
        {"32-bit float", {3, 1, 44100, 4, 32, {0, 0}}, littleEndian<float>({-1, 0.5f, 0.25f, 0}), {-1, 0.5f, 0.25f, 0}},
        {"64-bit float", {3, 1, 44100, 8, 64}, littleEndian<double>({-1, 0.5, -0.125}), {-1, 0.5f, -0.125f}},
        {"A-law", {6, 1, 8000, 1, 8}, {0xd5, 0x55, 0xaa, 0x2a}, {8 * s16, -8 * s16, 32256 * s16, -32256 * s16}},
        {"µ-law", {7, 1, 8000, 1, 8, {0, 0}}, {0xff, 0x80, 0x00, 0xcf}, {0, 32124 * s16, -32124 * s16, 924 * s16}},
        {"IMA ADPCM, stereo", {0x11, 2, 22050, 16, 4, {2, 0, 9, 0}}, ima, imaStereo},
        {"IMA ADPCM cut inside a word",
         {0x11, 2, 22050, 16, 4, {2, 0, 9, 0}},
         {ima.begin(), ima.end() - 1},
         {0, 1000 * s16}},
        {"Microsoft ADPCM",
         {2, 1, 22050, 9, 4, msFormat},
         ms,
         {50 * s16, 100 * s16, 166 * s16, 344 * s16, 484 * s16, 352 * s16}},
        {"extensible 16-bit PCM",
         {0xfffe, 1, 11025, 2, 16, extensibleTail(1, 16, 4)},
         littleEndian<std::int16_t>({-32768, 16384}),
         {-1, 0.5f}},
        {"extensible float",
         {0xfffe, 1, 11025, 4, 32, extensibleTail(3, 32, 4)},
         littleEndian<float>({0.5f, -0.75f}),
         {0.5f, -0.75f}},
        {"RIFX 16-bit", {1, 1, 11025, 2, 16, {}, true}, {0x80, 0x00, 0x40, 0x00, 0x00, 0x01}, {-1, 0.5f, s16}},
        {"no RIFF header", {1, 1, 11025, 1, 8}, {0x00, 0x80, 0xc0}, {-1, 0, 0.5f}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> file = encodedWaveFile(c.format, c.data);
        if (!c.riffHeader)
            file.erase(file.begin(), file.begin() + 8);
        const std::vector<float> heard = heardAsFloats(file, c.format.channels, c.format.rate);
        ASSERT_EQ(heard.size(), c.expected.size());
        for (std::size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i], c.expected[i], 1e-6) << "sample " << i;
    }
}

TEST(WaveDecode, EncodingsOfNoKnownKindAreSilence)
{
    const std::vector<std::uint8_t> data(64, 0x5a);
    for (const WaveFormat& f : std::initializer_list<WaveFormat>{
             {0x55, 1, 11025, 1, 8},                                  // MPEG layer 3
             {1, 9, 11025, 9, 8},                                     // nine channels
             {1, 1, 3999, 1, 8},                                      // too slow a rate
             {0xfffe, 1, 11025, 2, 16, extensibleTail(0x55, 16, 4)},  // an unknown subformat
             {0x11, 1, 11025, 64, 3},                                 // 3-bit IMA ADPCM
         }) {
        SCOPED_TRACE(f.tag);
        const auto file = encodedWaveFile(f, data);
        EXPECT_FALSE(platform::wave::parse(file.data(), file.size()));
    }
}

// 16-bit mono samples of a sine at amplitude 0.5.
std::vector<std::uint8_t> toneFile(double hz, int rate, std::size_t frames)
{
    std::vector<std::uint8_t> data;
    for (std::size_t i = 0; i < frames; ++i)
        testsupport::put16(data, unsigned(std::lround(16384 * std::sin(2 * std::numbers::pi * hz * double(i) / rate))) &
                                     0xffffu);
    return encodedWaveFile({1, 1, rate, 2, 16}, data);
}

// Root mean square of what a voice at `rate` makes of the tone, less the
// tone itself (`expect`) or less nothing, away from the ends.
double residue(const std::vector<float>& heard, double hz, int rate, bool expect)
{
    double sum = 0;
    const std::size_t edge = 400;
    for (std::size_t n = edge; n + edge < heard.size(); ++n) {
        const double ideal = expect ? 0.5 * std::sin(2 * std::numbers::pi * hz * double(n) / rate) : 0;
        sum += (heard[n] - ideal) * (heard[n] - ideal);
    }
    return std::sqrt(sum / double(heard.size() - 2 * edge));
}

TEST(Resampling, TonesStayTrueAndLeaveNoMirrorImages)
{
    // The game's sounds go from 11025 Hz to the device's 44100 Hz. A tone
    // well below the lower Nyquist frequency comes out as the same tone,
    // within 1% of its amplitude: no loss of level, no mirror images above
    // 5.5 kHz (linear interpolation leaves a third of a 4 kHz tone wrong).
    // One above the output's Nyquist frequency is filtered away, not folded
    // back into the band: 40 dB down at least.
    struct Case {
        double hz;
        int from, to;
        bool kept;
    } cases[] = {
        {440, 11025, 44100, true},    {4000, 11025, 44100, true},  {1000, 48000, 44100, true},
        {23000, 48000, 44100, false}, {7000, 44100, 11025, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hz) + " Hz from " + std::to_string(c.from) + " to " + std::to_string(c.to));
        const std::size_t frames = std::size_t(c.from) * 2 / 5;
        platform::wave::Voice voice(deviceFormat(Sample::F32, 1, c.to));
        const std::vector<std::uint8_t> file = toneFile(c.hz, c.from, frames);
        const auto* sound = voice.prepare(file.data(), file.size());
        ASSERT_NE(sound, nullptr);
        std::vector<float> heard(sound->bytes.size() / sizeof(float));
        std::memcpy(heard.data(), sound->bytes.data(), heard.size() * sizeof(float));
        EXPECT_EQ(heard.size(), std::size_t(c.to) * 2 / 5);
        EXPECT_LT(residue(heard, c.hz, c.to, c.kept), 0.005);
    }
}

TEST(Voice, ChannelsMeetSideBySide)
{
    // Constant frames of 32-bit floats, converted to other channel counts.
    struct Case {
        std::vector<float> frame;
        std::vector<float> expected;
    } cases[] = {
        {{0.5f}, {0.5f, 0.5f}},                                               // mono everywhere
        {{0.5f}, {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f}},                       //
        {{0.5f, -0.25f}, {0.125f}},                                           // averaged into one
        {{0.5f, -0.25f}, {0.5f, -0.25f, 0.125f, 0, 0.5f, -0.25f}},            // stereo to 5.1: centre between
        {{0.5f, -0.25f, 0.25f, 0.75f, 0.25f, 0.25f}, {1 / 3.0f, 0.25f / 3}},  // 5.1 to stereo: no LFE
    };
    for (const Case& c : cases) {
        const int from = int(c.frame.size()), to = int(c.expected.size());
        SCOPED_TRACE(std::to_string(from) + " to " + std::to_string(to) + " channels");
        std::vector<float> samples;
        for (int i = 0; i < 10; ++i)
            samples.insert(samples.end(), c.frame.begin(), c.frame.end());
        const auto image = encodedWaveFile({3, from, 11025, unsigned(4 * from), 32}, littleEndian(samples));
        const std::vector<float> heard = heardAsFloats(image, to, 11025);
        ASSERT_EQ(heard.size(), 10 * c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(heard[5 * c.expected.size() + i], c.expected[i], 1e-6) << "channel " << i;
    }
}

}  // namespace
