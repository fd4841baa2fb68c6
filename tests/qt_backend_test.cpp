// The real backend under Qt's offscreen platform and SDL's dummy audio
// driver, and the wave player shared by both backends.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "platform/qt/qt_application.h"
#include "platform/wave.h"

namespace {

using platform::Millis;
using platform::Surface;
using platform::qt::QtApplication;
using platform::qt::QtForm;
using platform::qt::QtMenuItem;

// ------------------------------------------------------------ wave images

void put16(std::vector<std::uint8_t>& v, unsigned x)
{
    // Wave files store numbers low byte first, so the low eight bits go in before the high ones:
    // 0x1234 becomes 34 12.
    v.push_back(std::uint8_t(x));
    v.push_back(std::uint8_t(x >> 8));
}
void put32(std::vector<std::uint8_t>& v, std::uint32_t x)
{
    // Low half first, to match the byte order of put16: 0x12345678 is stored as 78 56 34 12.
    put16(v, x & 0xffffu);
    put16(v, x >> 16);
}
// A chunk tag is four characters with no terminator, so tag must point at four or more; the
// literal's zero byte is left behind.
void putTag(std::vector<std::uint8_t>& v, const char* tag) { v.insert(v.end(), tag, tag + 4); }

// A PCM wave file whose headers announce `frames` frames; the samples are
// sample(i) for byte i of the data chunk.
std::vector<std::uint8_t> waveFile(int bits, int channels, int rate, std::uint32_t frames,
                                   std::uint8_t (*sample)(std::size_t) = nullptr)
{
    // Bytes in one frame, that is one sample for every channel: 16 bits and 2 channels give 2 * 16
    // / 8 = 4.
    const std::uint32_t block = std::uint32_t(channels * bits / 8);
    const std::uint32_t data = frames * block;
    std::vector<std::uint8_t> v;
    putTag(v, "RIFF");
    // The RIFF size leaves out its own tag and size field, the first 8 of the 44 header bytes,
    // hence 36. With 4000 data bytes it says 4036 and the file is 4044 bytes long.
    put32(v, 36 + data);
    putTag(v, "WAVE");
    putTag(v, "fmt ");
    put32(v, 16);
    put16(v, 1);
    put16(v, unsigned(channels));
    put32(v, std::uint32_t(rate));
    put32(v, std::uint32_t(rate) * block);
    put16(v, block);
    put16(v, unsigned(bits));
    putTag(v, "data");
    put32(v, data);
    // Without a sample function, byte i is i * 37 + 11 cut to eight bits. As 37 is odd, the values
    // repeat only after 256 bytes, so data decoded from the wrong offset does not match by chance.
    for (std::size_t i = 0; i < data; ++i)
        v.push_back(sample ? sample(i) : std::uint8_t(i * 37 + 11));
    return v;
}
// Length of the headers waveFile writes: 12 bytes for RIFF and WAVE, 24 for the fmt chunk, 8 for
// the data tag and size. It must change along with waveFile, since the tests find the samples by
// it.
constexpr std::size_t kHeader = 44;

SDL_AudioSpec deviceFormat(SDL_AudioFormat sampleFormat, int channels, int rate)
{
    // The empty braces zero the fields not set here, the callback and the buffer size among them,
    // so only format, channels and rate describe the output.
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

// The table sets the size a header announces against the bytes really there; the smaller one must
// decide. With 1247 bytes of the stereo file, 1203 follow the headers and make 300 whole frames,
// the last 3 bytes being dropped. With 6000 bytes around the 5044-byte mono file, the announced
// 5000 frames win and the zeros behind them are not played.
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
        // An unplayable image and a playable one with zero frames are different results: cut at 40
        // bytes the data size field is gone and nothing is returned, cut at 44 a sound with no
        // frames is.
        ASSERT_EQ(pcm.has_value(), c.playable);
        if (!pcm)
            continue;
        EXPECT_EQ(pcm->frames(), c.frames);
        EXPECT_EQ(pcm->bytes.size(), c.frames * pcm->frameSize());
        // The frames are the file's own bytes.
        const std::size_t compared = std::min(pcm->bytes.size(), c.image->size() - kHeader);
        // With no frames the vector's data() may be null, which memcmp must not be given even for
        // a length of zero.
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
    // Only 16 bytes are copied, so the fmt chunk's size field is junk too: 0xa5a5a5a5 in a buffer
    // of 300 bytes. The RIFF size of 0x7fffffff is just as far beyond the end, and the parser must
    // believe neither.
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
        // The buffer starts as 0xee, which is neither silence (0x80) nor a sample of a or b, so a
        // byte the voice failed to write shows up in the comparisons.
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
        // The gain measured at the last sample loud enough to judge. It starts at 1 because a fade
        // may not be louder than the sound it fades.
        double gain = 1;
        for (std::size_t i = 0; i < faded.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_LE(std::abs(faded[i]), std::abs(whole[i]) + 1);
            // A product below zero would mean that the faded sample has crossed to the other side
            // of silence.
            EXPECT_GE(faded[i] * whole[i], 0);
            if (std::abs(whole[i]) >= 20) {  // rounding blurs the gain of small samples
                // For example, a whole sample of 40 heard as 20 gives a gain of 0.5. At the
                // smallest size judged, 20, one 8-bit step moves the gain by 1/20, which is the
                // 0.05 allowed below.
                const double g = double(faded[i]) / whole[i];
                EXPECT_LE(g, gain + 0.05);
                gain = g;
            }
        }
    }

    platform::wave::Voice voice{deviceFormat(AUDIO_U8, 1, 11025)};
    // a climbs from 1 to 100 and so never holds the silence value 0x80; silence after it cannot be
    // mistaken for one of its samples. b falls from 200 to 51.
    std::vector<std::uint8_t> a = waveFile(8, 1, 11025, 100, [](std::size_t i) { return std::uint8_t(i + 1); });
    std::vector<std::uint8_t> b = waveFile(8, 1, 11025, 150, [](std::size_t i) { return std::uint8_t(200 - i); });
};

TEST_F(VoiceTest, OnceThenSilence)
{
    voice.playOnce(a.data(), a.size());
    // 150 frames are asked of a 100-frame sound, so the end falls inside one fill and the last 50
    // must be filled with silence.
    const auto out = fill(150);
    const auto expect = samples(a);
    EXPECT_TRUE(std::equal(expect.begin(), expect.end(), out.begin()));
    EXPECT_TRUE(std::all_of(out.begin() + 100, out.end(), [](std::uint8_t s) { return s == 0x80; }));
    EXPECT_FALSE(voice.playing());
}

TEST_F(VoiceTest, LoopStartsOverUntilStopped)
{
    voice.playLoop(a.data(), a.size());
    // Two and a half rounds of the loop in a single fill. The loop then stands at frame 50, where
    // the fade below has to pick it up.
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
    // Stopping ends playing() at once, but sounding() holds until the ramp has been written out.
    // Code that waits for real silence has to ask sounding().
    EXPECT_TRUE(voice.sounding());
    const auto fading = fill(int(ramp));
    std::vector<int> whole, faded;
    for (std::size_t i = 0; i < ramp; ++i) {
        // Taking off 0x80 turns unsigned samples into distances from silence. The first one is
        // frame 250 % 100 = 50 with the value 51, so -77.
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
    // The loop has played 30 frames and goes on fading from there, mixed under the new sound. At
    // full gain the first mixed frame would be 200 + (31 - 128) = 103, inside the 8-bit range.
    voice.playOnce(b.data(), b.size());  // ends the loop, starts from b's first frame
    const auto out = fill(150);
    // b at once; under its first frames, the loop fading out from where it stood.
    const auto expect = samples(b);
    const std::size_t ramp = voice.rampFrames();
    std::vector<int> whole, faded;
    for (std::size_t i = 0; i < ramp; ++i) {
        whole.push_back(samples(a)[(30 + i) % 100] - 0x80);
        // Subtracting b's own sample from the mix leaves just what the old loop adds, which is
        // then checked like any other fade.
        faded.push_back(out[i] - expect[i]);
    }
    expectFadeOf(whole, faded);
    EXPECT_TRUE(std::equal(out.begin() + std::ptrdiff_t(ramp), out.end(), expect.begin() + std::ptrdiff_t(ramp)));
    // The fill of 150 frames used up all of b, so no image is playing any more.
    EXPECT_EQ(voice.playingImage(), nullptr);

    // A silent image ends what plays too.
    const std::vector<std::uint8_t> zeros(200, 0);
    voice.playLoop(a.data(), a.size());
    voice.playOnce(zeros.data(), zeros.size());
    EXPECT_FALSE(voice.playing());
}

TEST_F(VoiceTest, LoopWithoutFramesIsSilentAndReturns)
{
    // The headers are valid but announce no data. A fill that goes back to frame 0 at the end of a
    // loop would gain nothing by each round here.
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
        // Bytes in one stereo frame of this format: a 16-bit format gives 16 / 8 * 2 = 4, an 8-bit
        // one 2.
        const int frame = SDL_AUDIO_BITSIZE(format) / 8 * 2;
        const int ramp = int(voice.rampFrames());
        ASSERT_GT(ramp, 0);
        std::vector<std::uint8_t> out(std::size_t(frame) * 200);
        voice.playLoop(image.data(), image.size());
        // The first hundred frames hold the steady loop and the second hundred begin at the stop,
        // so frame 100 is the first one of the fade.
        voice.fill(out.data(), frame * 100);
        voice.stop(image.data());
        voice.fill(out.data() + frame * 100, frame * 100);

        SDL_AudioCVT cvt;
        // SDL returns 1 when a conversion is needed, 0 when the formats are already equal and a
        // negative number on failure. Zero has to pass, because one of the float formats is the
        // machine's own.
        ASSERT_GE(SDL_BuildAudioCVT(&cvt, format, 2, 11025, AUDIO_F32SYS, 2, 11025), 0);
        // SDL converts in place, so the buffer must hold the largest stage on the way, len *
        // len_mult bytes, and not just the input.
        std::vector<std::uint8_t> work(out.size() * std::size_t(cvt.len_mult));
        std::memcpy(work.data(), out.data(), out.size());
        cvt.buf = work.data();
        cvt.len = int(out.size());
        ASSERT_EQ(SDL_ConvertAudio(&cvt), 0);
        // len_cvt is the length in bytes after the conversion. Two floats a frame follow each
        // other, so frame i, channel c is at 2 * i + c.
        std::vector<float> heard(std::size_t(cvt.len_cvt) / sizeof(float));
        std::memcpy(heard.data(), work.data(), heard.size() * sizeof(float));

        const float level = 0.5f, grain = 1.0f / 64;  // 8-bit steps, U16's off-centre silence
        EXPECT_NEAR(heard[2 * 99], level, grain);
        // Frame 100 is compared with frame 99, the last one of the steady loop, so a jump upward
        // at the stop itself is caught too.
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
    // 500 frames at 11025 Hz become 1000 at 22050 Hz, each with two channels of two bytes: 4000
    // bytes.
    EXPECT_EQ(sound->bytes.size(), 500u * 2 * 4);
    std::vector<Sint16> mid(8);
    // Byte 1000 is the start of frame 250, and 16 bytes are four stereo frames. They lie well
    // inside the sound, away from the edges, where resampling may bend the values.
    std::memcpy(mid.data(), sound->bytes.data() + 1000, 16);
    for (Sint16 s : mid)
        EXPECT_NEAR(s, 0x4000, 0x400);                            // (0xc0 - 0x80) << 8
    // The same pointer must come back. A second decode would have to give another address or
    // repeat the work.
    EXPECT_EQ(voice.prepare(image.data(), image.size()), sound);  // kept, not decoded again
}

// ---------------------------------------------------------- the SDL player

TEST(SdlSoundPlayer, SilentWithoutADeviceAndDeafAfterShutdown)
{
    const std::vector<std::uint8_t> image = waveFile(16, 1, 22050, 22050);
    struct Case {
        const char* driver;
        bool opens;
    } cases[] = {{"no-such-driver", false}, {"dummy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        // A new player for each driver, made after the variable is set, because SDL reads the
        // driver's name when its audio starts.
        platform::qt::SdlSoundPlayer player;
        player.open();
        // The outcome of open() has to be known before deviceOpen() is asked; the limit of ten
        // seconds makes a hang a failure.
        ASSERT_TRUE(player.waitUntilSettled(std::chrono::seconds(10)));
        player.playLoop(image.data(), image.size());
        EXPECT_EQ(player.deviceOpen(), c.opens);
        EXPECT_EQ(player.playing(), c.opens);
        player.stop(image.data());
        EXPECT_FALSE(player.playing());

        // Starts a sound first, so that with the dummy driver shutdown() is called while one is
        // playing.
        player.playOnce(image.data(), image.size());
        player.shutdown();
        EXPECT_FALSE(player.deviceOpen());
        player.playLoop(image.data(), image.size());  // ignored from now on
        EXPECT_FALSE(player.deviceOpen());
        EXPECT_FALSE(player.playing());
        // A second shutdown must be harmless.
        player.shutdown();
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// ------------------------------------------------------------ application

int argc = 1;
// QApplication keeps references to argc and argv for its whole life, so they stand at namespace
// scope and outlive each application a test makes. The name is a writable array because argv holds
// plain char pointers.
char arg0[] = "qt_backend_test";
char* argv[] = {arg0, nullptr};

Surface pattern(int width, int height, std::uint32_t seed)
{
    // Red follows the column, green the row and blue both, so a shifted or flipped picture does
    // not compare equal; the seed tells a new picture from one left over.
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.setPixel(x, y, platform::rgb(unsigned(x * 3 + seed), unsigned(y * 5), unsigned(x ^ y ^ seed)));
    return s;
}

// Every test gets an application of its own, made in SetUp and destroyed with the fixture, since
// Qt allows just one at a time. form points into app and must not be used after it is gone.
class QtBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<QtApplication>(argc, argv);
        form = &app->qtForm();
    }

    // Lets the event loop run for ms milliseconds.
    void pump(Millis ms)
    {
        // One wait may return before its deadline, so the loop goes on until the time is up. It
        // also stops at termination, when waits return at once and the loop would only spin.
        const Millis end = app->now() + ms;
        while (!app->terminated() && app->now() < end)
            app->waitForEvents(end);
    }
    void showWindow()
    {
        form->showWindow();
        // Up to 100 rounds of 5 ms give the platform half a second to expose the window; until
        // then nothing painted could be read back from the screen.
        for (int i = 0; i < 100 && !form->window()->windowHandle()->isExposed(); ++i)
            pump(5);
        ASSERT_TRUE(form->window()->windowHandle()->isExposed());
    }
    // What the window system holds for the board right now.
    QImage boardOnScreen() const
    {
        QWidget* window = form->window();
        const QPixmap grabbed = window->screen()->grabWindow(window->winId());
        // The grab covers the whole window, so the board is cut out at its own place in it,
        // wherever the menu bar has moved it.
        const QPoint at = form->board()->mapTo(window, QPoint(0, 0));
        return grabbed.toImage().copy(QRect(at, form->board()->size())).convertToFormat(QImage::Format_RGB32);
    }
    // QImage::pixel sets the alpha byte to 0xff even for RGB32, so only the low 24 bits are
    // compared.
    static bool shows(const QImage& image, const Surface& s)
    {
        if (image.width() != s.width() || image.height() != s.height())
            return false;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if ((image.pixel(x, y) & 0xffffffu) != s.pixel(x, y))
                    return false;
        return true;
    }
    // Sends a left click; returns whether a button looked pressed in between.
    bool clickWith(QWidget* widget, QPoint at = QPoint(5, 5))
    {
        // The last button argument is the state after the event: the left button is held after the
        // press and none after the release. sendEvent delivers both before it returns, so isDown()
        // can be read between them.
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(widget, &press);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        const bool down = button != nullptr && button->isDown();
        QApplication::sendEvent(widget, &release);
        return down;
    }
    platform::Button& addButton(int top)
    {
        return form->addButton(252, top, 56, 41, Surface(48, 31, platform::rgb(204, 204, 204)),
                               platform::rgb(204, 204, 204));
    }
    // These casts are unchecked and rely on the form making QtButton and QtMenuItem objects behind
    // the platform types.
    QPushButton* widgetOf(platform::Button& b) { return static_cast<platform::qt::QtButton&>(b).widget(); }
    QAction* actionOf(platform::MenuItem& m) { return static_cast<QtMenuItem&>(m).action(); }

    std::unique_ptr<QtApplication> app;
    QtForm* form = nullptr;
};

TEST_F(QtBackend, PresentIsOnScreenWhenItReturns)
{
    form->setClientSize(320, 360);
    showWindow();
    // Lets paints left over from showing the window run first, so that they cannot draw over the
    // pictures presented below.
    pump(20);
    for (std::uint32_t seed : {7u, 99u}) {
        const Surface picture = pattern(320, 360, seed);
        form->present(picture);
        EXPECT_TRUE(shows(boardOnScreen(), picture)) << "seed " << seed;  // no event handled in between
        EXPECT_TRUE(shows(form->lastPresented(), picture));
    }
    // A smaller picture covers only its own part of the board.
    const Surface before = pattern(320, 360, 99);
    form->present(Surface(10, 10, platform::rgb(1, 2, 3)));
    const QImage now = boardOnScreen();
    // (9, 9) is the last pixel under the 10 x 10 picture and (10, 10) the first one outside it,
    // which must still show the picture with seed 99.
    EXPECT_EQ(now.pixel(9, 9) & 0xffffffu, platform::rgb(1, 2, 3));
    EXPECT_EQ(now.pixel(10, 10) & 0xffffffu, before.pixel(10, 10));
}

TEST_F(QtBackend, OnlyARealPaintRunsThePaintHandler)
{
    const Surface picture = pattern(320, 360, 3);
    int paints = 0;
    form->onPaint = [&] {
        ++paints;
        form->present(picture);  // the game's paint handler presents
    };
    showWindow();
    pump(20);
    EXPECT_GE(paints, 1);
    EXPECT_TRUE(shows(boardOnScreen(), picture));

    const int before = paints;
    form->present(pattern(320, 360, 4));
    // present() draws without calling onPaint. If it did call it, the handler above, which
    // presents itself, would call itself without end.
    EXPECT_EQ(paints, before);
    // update() merely asks for a paint; the event loop delivers it during the pump. The handler
    // then puts its own picture back over the one with seed 4.
    form->board()->update();
    pump(30);
    EXPECT_EQ(paints, before + 1);
    EXPECT_TRUE(shows(boardOnScreen(), picture));
}

TEST_F(QtBackend, DisabledWindowTakesNoInputAndDoesNotGrey)
{
    platform::Button& button = addButton(296);
    platform::MenuItem& top = form->addMenuItem(nullptr, "得点リセット");
    platform::MenuItem& item = form->addMenuItem(&top, "得点リセット");
    int clicks = 0, commands = 0, presses = 0, closes = 0;
    button.onClick = [&] { ++clicks; };
    item.onClick = [&] { ++commands; };
    form->onMouseDown = [&](platform::MouseButton, int, int) { ++presses; };
    form->onClose = [&] { ++closes; };
    showWindow();

    // Disabled comes first and the counters are not reset, so input that was held back instead of
    // dropped would raise the counts of the enabled round. There the button is clicked twice, once
    // by mouse events and once by click(), hence 2 * expect.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        form->setEnabled(enabled);
        EXPECT_EQ(clickWith(widgetOf(button)), enabled);  // dropped before the button sees it
        widgetOf(button)->click();
        actionOf(item)->trigger();
        clickWith(form->board(), QPoint(20, 20));
        const int expect = enabled ? 1 : 0;
        EXPECT_EQ(clicks, 2 * expect);
        EXPECT_EQ(commands, expect);
        EXPECT_EQ(presses, expect);
        // The Qt widgets stay enabled in both rounds. Input is held off without Qt's own disabled
        // state, which would draw them grey.
        EXPECT_TRUE(form->window()->isEnabled());
        EXPECT_TRUE(widgetOf(button)->isEnabled());
        if (!enabled) {
            EXPECT_FALSE(form->window()->close());
            EXPECT_EQ(closes, 0);
            EXPECT_TRUE(form->window()->isVisible());
            EXPECT_FALSE(app->terminated());
        }
    }
}

TEST_F(QtBackend, ButtonClicksNeedItShownEnabledAndInSight)
{
    platform::Button& button = addButton(392);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    showWindow();
    EXPECT_EQ(widgetOf(button)->iconSize(), QSize(48, 31));

    widgetOf(button)->click();
    EXPECT_EQ(clicks, 0);  // parked below the board
    button.setTop(296);
    EXPECT_EQ(widgetOf(button)->pos(), QPoint(252, 296));
    widgetOf(button)->click();
    EXPECT_EQ(clicks, 1);

    button.setEnabled(false);
    EXPECT_FALSE(widgetOf(button)->isEnabled());  // a disabled button looks disabled
    widgetOf(button)->click();
    // Enabled again before it is hidden, so that the last click is refused for being hidden alone.
    // The count of 1 at the end covers both refused clicks.
    button.setEnabled(true);
    button.setVisible(false);
    EXPECT_TRUE(widgetOf(button)->isHidden());
    widgetOf(button)->click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtBackend, MenuBarKeepsTheGameLayout)
{
    std::vector<QtMenuItem*> bar;
    auto add = [&](platform::MenuItem* parent, const char* caption) {
        return static_cast<QtMenuItem*>(&form->addMenuItem(parent, caption));
    };
    QtMenuItem* n1 = add(nullptr, "");
    QtMenuItem* separator = add(n1, "-");
    QtMenuItem* n2 = add(n1, "ピピの？");
    n1->setEnabled(false);
    // Fourteen top items without a caption stand between the two real menus. Each must keep a
    // width of its own, or the last menu would move to the left.
    for (int i = 0; i < 14; ++i)
        bar.push_back(add(nullptr, ""));
    QtMenuItem* n17 = add(nullptr, "得点リセット");
    QtMenuItem* n20 = add(n17, "得点リセット");
    int practice = 0, reset = 0;
    n2->onClick = [&] { ++practice; };
    n20->onClick = [&] { ++reset; };
    showWindow();

    EXPECT_TRUE(separator->action()->isSeparator());
    EXPECT_NE(n1->action()->menu(), nullptr);
    EXPECT_FALSE(n1->action()->isEnabled());  // greyed like any disabled item
    QMenuBar* menuBar = form->window()->menuBar();
    const QRect first = menuBar->actionGeometry(n1->action());
    int right = first.right();
    for (QtMenuItem* filler : bar) {
        EXPECT_EQ(filler->action()->menu(), nullptr);
        EXPECT_EQ(filler->caption(), "");
        const QRect g = menuBar->actionGeometry(filler->action());
        EXPECT_GT(g.width(), 0);
        // QRect::right() is left + width - 1, so an item directly beside the one before it already
        // has a greater left edge.
        EXPECT_GT(g.left(), right);
        right = g.right();
    }
    const QRect last = menuBar->actionGeometry(n17->action());
    EXPECT_GT(last.left(), right);
    // The same top edge and a right edge within the bar mean that the last menu neither wrapped
    // nor was pushed out of the visible bar.
    EXPECT_EQ(last.top(), first.top());
    EXPECT_LE(last.right(), menuBar->width());

    n2->action()->trigger();
    EXPECT_EQ(practice, 0);  // under a disabled item
    n1->setEnabled(true);
    n2->action()->trigger();
    n20->action()->trigger();
    EXPECT_EQ(practice, 1);
    EXPECT_EQ(reset, 1);
}

TEST_F(QtBackend, WindowIsFixedWithHandCursorAndBorderIconsChangeInPlace)
{
    form->setClientSize(320, 360);
    form->setHandCursor();
    platform::Button& button = addButton(296);
    showWindow();
    QMainWindow* window = form->window();
    EXPECT_EQ(form->board()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(widgetOf(button)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->board()->size(), QSize(320, 360));
    // Equal minimum and maximum sizes are what keeps the player from resizing the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);

    // Changing window flags on a shown QWidget normally hides it, so the widget and its native
    // window are both checked to be still visible afterwards.
    form->setBorderIcons(platform::biMinimize);
    EXPECT_EQ(form->borderIcons(), platform::biMinimize);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowHandle()->isVisible());
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowCloseButtonHint);

    form->setBorderIcons(platform::biSystemMenu | platform::biMinimize);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowHandle()->flags() & Qt::WindowCloseButtonHint);
}

// A plain TEST, because each case needs a fresh application: it is made inside the loop and
// destroyed before the next one. Closing by the player needs both the system menu and an enabled
// window, while terminate() passes over both conditions.
TEST(QtClose, PlayerCloseNeedsSystemMenuAndEnabledWindow)
{
    struct Case {
        const char* what;
        platform::BorderIcons icons;
        bool enabled;
        bool byEndRequest;
        bool closes;
    } cases[] = {
        {"system menu, enabled", platform::biSystemMenu | platform::biMinimize, true, false, true},
        {"no system menu", platform::biMinimize, true, false, false},
        {"disabled", platform::biSystemMenu | platform::biMinimize, false, false, false},
        {"end request, no system menu, disabled", platform::biMinimize, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QtApplication app(argc, argv);
        QtForm& form = app.qtForm();
        int closes = 0;
        // Starts as true, so the check below also fails if the handler never ran.
        bool terminatedInHandler = true;
        form.onClose = [&] {
            ++closes;
            terminatedInHandler = app.terminated();
        };
        form.setBorderIcons(c.icons);
        form.setEnabled(c.enabled);
        form.showWindow();
        if (c.byEndRequest)
            app.terminate();
        else
            form.window()->close();
        EXPECT_EQ(closes, c.closes ? 1 : 0);
        EXPECT_EQ(app.terminated(), c.closes);
        EXPECT_EQ(form.window()->isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_FALSE(terminatedInHandler);  // the game's handler runs first
            EXPECT_TRUE(app.sdlSound().isShutDown());
            // With no deadline this would hang the test if a terminated application still waited
            // for events.
            app.waitForEvents(platform::kForever);  // returns at once
            app.terminate();
            EXPECT_EQ(closes, 1);
        }
    }
}

TEST_F(QtBackend, EndSignalClosesFromTheEventLoop)
{
    int closes = 0;
    form->onClose = [&] { ++closes; };
    form->setBorderIcons(platform::biMinimize);
    // With no system menu and a disabled window a close by the player would be refused; the signal
    // has to end the program all the same.
    form->setEnabled(false);
    showWindow();
    std::raise(SIGTERM);
    EXPECT_EQ(closes, 0);  // not from inside the signal handler
    // The pump returns as soon as the application has terminated, so the 500 ms are a limit and
    // not a fixed wait.
    pump(500);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(app->terminated());
}

TEST_F(QtBackend, RunReturnsOnceNestedWaitsUnwind)
{
    platform::Timer& waiter = form->addTimer(10);
    platform::Timer& ender = form->addTimer(60);
    bool unwound = false;
    // The handler stays in its own wait, so the second timer fires inside that nested loop at
    // about 60 ms. terminate() must wake the inner wait, the handler then finishes, and only after
    // that can run() return.
    waiter.onTimer = [&] {
        waiter.setEnabled(false);
        while (!app->terminated())
            app->waitForEvents(platform::kForever);  // a wait of the game
        unwound = true;
    };
    ender.onTimer = [&] { app->terminate(); };
    waiter.setEnabled(true);
    ender.setEnabled(true);
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(app->sdlSound().isShutDown());
    // No handler here turns this timer off; ending the application does.
    EXPECT_FALSE(ender.enabled());
}

TEST_F(QtBackend, EnablingARunningTimerKeepsItsSchedule)
{
    platform::Timer& timer = form->addTimer(200);
    Millis tick = -1;
    timer.onTimer = [&] {
        if (tick < 0)
            tick = app->now();
    };
    const Millis start = app->now();
    timer.setEnabled(true);
    // Enabled again after 120 of its 200 ms, the timer must still tick at about 200 ms. Had the
    // second call restarted it, the tick could not come before 320 ms.
    pump(120);
    const Millis again = app->now();
    timer.setEnabled(true);
    while (tick < 0)
        app->waitForEvents(platform::kForever);
    EXPECT_GE(tick, start + 200);
    EXPECT_LT(tick, again + 200);  // a restart could not tick before this
}

TEST_F(QtBackend, TimerNeverFiresInsideItsHandlerNorInABurst)
{
    platform::Timer& timer = form->addTimer(20);
    int depth = 0, deepest = 0, ticks = 0;
    bool first = true;
    timer.onTimer = [&] {
        ++ticks;
        // depth counts the handler calls now active, so deepest would reach 2 if the timer fired
        // during the pump inside the handler.
        deepest = std::max(deepest, ++depth);
        if (first) {
            first = false;
            pump(150);  // seven ticks fall due meanwhile
        }
        --depth;
    };
    timer.setEnabled(true);
    while (ticks == 0)
        app->waitForEvents(platform::kForever);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(deepest, 1);
    ticks = 0;
    // 15 ms is less than one interval of 20, so at most one regular tick can fall in it; more
    // would be missed ticks delivered late.
    pump(15);
    EXPECT_LE(ticks, 1);  // the missed ones do not come all at once
}

TEST_F(QtBackend, WaitingRestsTheProcessorUntilTheDeadline)
{
    auto cpu = [] {
        // User and system time of the whole process in milliseconds, with all its threads counted.
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    const double cpuBefore = cpu();
    const Millis start = app->now();
    const Millis deadline = start + 300;
    int waits = 0;
    while (app->now() < deadline) {
        app->waitForEvents(deadline);
        ++waits;
    }
    const Millis end = app->now();
    // Over 300 ms this allows some 90 ms of processor time; a wait that polled without rest would
    // use nearly all of it. The limit on the number of waits catches polling in short sleeps,
    // which costs little processor time.
    EXPECT_LT(cpu() - cpuBefore, 0.3 * double(end - start));
    EXPECT_LT(waits, 20);
    EXPECT_LT(end - deadline, 50);
}

TEST_F(QtBackend, SplashIsPaintedAtOnceAndGoesOnRelease)
{
    const Surface picture = pattern(400, 200, 5);
    app->showSplash(picture);
    QWidget* splash = app->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(400, 200));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    const QRect area = splash->screen()->availableGeometry();
    // Halving odd sizes can put each centre off by a pixel, so a distance of 2 is accepted.
    EXPECT_LE((splash->geometry().center() - area.center()).manhattanLength(), 2);
    // No events are pumped between showSplash() and this grab, so the picture must have been
    // painted before the call returned.
    const QImage shown = splash->screen()->grabWindow(splash->winId()).toImage();
    EXPECT_TRUE(shows(shown.convertToFormat(QImage::Format_RGB32), picture));

    // QPointer turns null when the widget is destroyed, so the checks work whether releasing
    // deletes it at once or only hides it first.
    QPointer<QWidget> released = splash;
    app->releaseSplash();
    EXPECT_FALSE(released && released->isVisible());
    // A deleteLater() called outside a running event loop is not carried out by ordinary event
    // handling, so the deferred deletes are sent by name.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
}

TEST_F(QtBackend, ErrorAddsTheFullStopAndNeedsNoBoxOffscreen)
{
    app->setTitle("ピコタム");
    // main() sets PICOTAM_NO_ERROR_BOX for the whole run. The message then goes to standard error
    // alone, without the title, and with a full stop and a line end added.
    EXPECT_FALSE(QtApplication::errorBoxShown());
    testing::internal::CaptureStderr();
    app->showError("ﾌｧｲﾙ borg3.bmp は開けません");  // would block here with a box
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ﾌｧｲﾙ borg3.bmp は開けません.\n");
}

TEST_F(QtBackend, RandomIsUniformOverItsRange)
{
    app->randomize();
    std::set<int> seen;
    // With 600 fair draws the chance of missing one of the six values is below 1 in 10^40, so the
    // check of seen does not fail by bad luck.
    for (int i = 0; i < 600; ++i) {
        const int v = app->random(6, 0);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 6u);
}

}  // namespace

// The environment is set before any test makes an application or opens audio, because Qt and SDL
// read these variables when they start. The parameters hide the argc and argv above, which the
// tests go on using, so GoogleTest's flags do not reach the applications.
int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    ::setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
