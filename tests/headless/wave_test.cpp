// The wave images held in memory and the one voice that plays them, as
// both backends use them.

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/wave.h"
#include "tests/support/wave_writer.h"

namespace {

// ------------------------------------------------------------ wave images

using testsupport::waveFile;
constexpr std::size_t kHeader = testsupport::kWaveHeader;

SDL_AudioSpec deviceFormat(SDL_AudioFormat sampleFormat, int channels, int rate)
{
    SDL_AudioSpec format{};
    format.format = sampleFormat;
    format.channels = Uint8(channels);
    format.freq = rate;
    return format;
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

    platform::wave::Voice voice{deviceFormat(AUDIO_U8, 1, 11025)};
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

TEST(Voice, FadesOutInEveryOutputFormat)
{
    // A loop held at +0.5 (0xc0), stopped: each output format, read back
    // through SDL's converter, falls from +0.5 to silence without turning back.
    const auto image = waveFile(8, 1, 11025, 400, [](std::size_t) { return std::uint8_t(0xc0); });
    for (const SDL_AudioFormat format : {AUDIO_U8, AUDIO_S8, AUDIO_U16LSB, AUDIO_S16LSB, AUDIO_S16MSB, AUDIO_S32LSB,
                                         AUDIO_S32MSB, AUDIO_F32LSB, AUDIO_F32MSB}) {
        SCOPED_TRACE(format);
        platform::wave::Voice voice(deviceFormat(format, 2, 11025));
        const int frame = SDL_AUDIO_BITSIZE(format) / 8 * 2;
        const int ramp = int(voice.rampFrames());
        ASSERT_GT(ramp, 0);
        std::vector<std::uint8_t> out(std::size_t(frame) * 200);
        voice.playLoop(image.data(), image.size());
        voice.fill(out.data(), frame * 100);
        voice.stop(image.data());
        voice.fill(out.data() + frame * 100, frame * 100);

        SDL_AudioCVT cvt;
        ASSERT_GE(SDL_BuildAudioCVT(&cvt, format, 2, 11025, AUDIO_F32SYS, 2, 11025), 0);
        std::vector<std::uint8_t> work(out.size() * std::size_t(cvt.len_mult));
        std::memcpy(work.data(), out.data(), out.size());
        cvt.buf = work.data();
        cvt.len = int(out.size());
        ASSERT_EQ(SDL_ConvertAudio(&cvt), 0);
        std::vector<float> heard(std::size_t(cvt.len_cvt) / sizeof(float));
        std::memcpy(heard.data(), work.data(), heard.size() * sizeof(float));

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

TEST(Voice, ConvertsOnceToTheOutputFormat)
{
    // 8-bit mono at 11025 Hz played on 16-bit stereo at 22050 Hz: twice the
    // frames, four bytes each.
    platform::wave::Voice voice(deviceFormat(AUDIO_S16SYS, 2, 22050));
    const auto image = waveFile(8, 1, 11025, 500, [](std::size_t) { return std::uint8_t(0xc0); });
    const auto* sound = voice.prepare(image.data(), image.size());
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->bytes.size(), 500u * 2 * 4);
    std::vector<Sint16> mid(8);
    std::memcpy(mid.data(), sound->bytes.data() + 1000, 16);
    for (Sint16 s : mid)
        EXPECT_NEAR(s, 0x4000, 0x400);                            // (0xc0 - 0x80) << 8
    EXPECT_EQ(voice.prepare(image.data(), image.size()), sound);  // kept, not decoded again
}

}  // namespace
