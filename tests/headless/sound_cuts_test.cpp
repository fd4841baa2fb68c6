// What the player hears where one sound cuts another. A scripted turn plays
// the game's own sound files through the real voice, pulled in device
// periods as SDL's audio callback pulls them, with the cuts a turn makes:
// the spin loop stopped, the meter loop cut by the strike, the win cut by a
// quick second roll, the plane's loop stopped, and whatever plays faded out
// as the program closes. The turn runs again and again, each sound cut one
// period later than the time before, so the cuts fall on every part of the
// waves.
//
// A cut must not click. The sounds move by up to a third of full scale from
// one output sample to the next on their own (the strike's crack, the dice's
// grit), more than most cuts jump, so a bare limit on steps would either hide
// a pop or fail on the sounds themselves. At each sample around a cut the test therefore takes
// the step the listener hears and subtracts the steps the two sounds take
// there on their own (each played alone by a fresh voice, the outgoing one
// uncut): what is left is the jump the cut adds, and it must stay within one
// level of the 8-bit files (1/128 of full scale). A cut without a ramp jumps
// by the level the outgoing wave stood at.
//
// After one device period only the incoming sound is heard, unchanged and
// from its first frame: it started at once, and the ramp is over.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "media/soundbank.h"
#include "platform/voice.h"
#include "platform/wave.h"

namespace {

using picotam::Sound;

constexpr int kPeriod = 512;                 // frames the device pulls at a time
constexpr double kLimit = 1.0 / 128;         // one level of the 8-bit files
constexpr double kSameSample = 2.0 / 32768;  // S16 rounding

platform::wave::Format deviceFormat(int rate = 44100)
{
    return {platform::wave::Format::Sample::S16, platform::wave::kNativeBigEndian, 2, rate};
}

// The sound bank as the game reads it: each file cut at its cap, zeros after.
class Bank {
public:
    Bank() : bytes_(picotam::kSoundRegions.back().first + picotam::kSoundRegions.back().cap, 0)
    {
        for (const picotam::SoundRegion& r : picotam::kSoundRegions) {
            std::ifstream in(std::string(PICOTAM_ASSETS_DIR) + "/" + r.file, std::ios::binary);
            const std::vector<char> file{std::istreambuf_iterator<char>(in), {}};
            std::copy_n(file.begin(), std::min(file.size(), r.cap), bytes_.begin() + std::ptrdiff_t(r.first));
        }
    }
    const std::uint8_t* image(Sound s) const { return bytes_.data() + region(s).first; }
    std::size_t cap(Sound s) const { return region(s).cap; }

private:
    static const picotam::SoundRegion& region(Sound s) { return picotam::kSoundRegions[std::size_t(s)]; }
    std::vector<std::uint8_t> bytes_;
};

// A voice and everything it has written, left channel, in full scale.
// Samples of either channel at full scale are counted.
struct Ear {
    explicit Ear(int rate = 44100) : voice(deviceFormat(rate)) { }

    platform::wave::Voice voice;
    std::vector<double> heard;
    int fullScale = 0;

    void pull(int periods)
    {
        std::vector<std::int16_t> buffer(std::size_t(kPeriod) * 2);
        for (int i = 0; i < periods; ++i) {
            voice.fill(reinterpret_cast<std::uint8_t*>(buffer.data()), int(buffer.size() * sizeof(std::int16_t)));
            for (std::size_t j = 0; j < buffer.size(); j += 2)
                heard.push_back(buffer[j] / 32768.0);
            fullScale += int(
                std::count_if(buffer.begin(), buffer.end(), [](std::int16_t v) { return v == 32767 || v == -32768; }));
        }
    }
    std::size_t now() const { return heard.size(); }
};

struct Playing {
    Sound sound;
    bool loop;
    std::size_t since;  // frame it started at
};

struct Cut {
    const char* kind;
    std::size_t at;  // first frame after the cut
    Playing outgoing;
    std::optional<Playing> incoming;  // none for a stop
};

// Plays the turn, each sound cut after `periods` device periods, and notes
// every cut.
class Turn {
public:
    Turn(const Bank& bank, int periods, int rate = 44100) : ear(rate), bank_(bank), periods_(periods) { }

    void run()
    {
        loop(Sound::Spin);
        stop("spin stopped");
        loop(Sound::Meter);
        once(Sound::Strike, "meter cut by the strike");
        ear.pull(24);  // the strike to its end
        once(Sound::Win, nullptr);
        once(Sound::Win, "win cut by a second roll");
        once(Sound::Lose, "win cut by a losing roll");
        once(Sound::Win, "lose cut by a winning roll");
        loop(Sound::Flight);
        stop("plane's loop stopped");
        loop(Sound::Meter);
        ear.voice.stopAll();
        cuts.push_back({"meter at the close", ear.now(), *playing_, std::nullopt});
        ear.pull(2);
    }

    Ear ear;
    std::vector<Cut> cuts;

private:
    void begin(Sound s, bool loop, const char* cutKind)
    {
        const Playing next{s, loop, ear.now()};
        if (cutKind != nullptr)
            cuts.push_back({cutKind, next.since, *playing_, next});
        if (loop)
            ear.voice.playLoop(bank_.image(s), bank_.cap(s));
        else
            ear.voice.playOnce(bank_.image(s), bank_.cap(s));
        playing_ = next;
        ear.pull(periods_);
    }
    void loop(Sound s) { begin(s, true, nullptr); }
    void once(Sound s, const char* cutKind) { begin(s, false, cutKind); }
    void stop(const char* kind)
    {
        cuts.push_back({kind, ear.now(), *playing_, std::nullopt});
        ear.voice.stop(bank_.image(playing_->sound));
        playing_.reset();
        ear.pull(2);
    }

    const Bank& bank_;
    const int periods_;
    std::optional<Playing> playing_;
};

// Each sound alone from its first frame, as a fresh voice plays it.
class Alone {
public:
    explicit Alone(const Bank& bank) : bank_(bank) { }

    // Sample i of sound p's own output (p started at p.since), 0 when p is none.
    double at(const std::optional<Playing>& p, std::size_t i)
    {
        if (!p || i < p->since)
            return 0;
        const std::vector<double>& w = wave(p->sound, p->loop);
        const std::size_t k = i - p->since;
        return k < w.size() ? w[k] : 0;
    }

private:
    const std::vector<double>& wave(Sound s, bool loop)
    {
        auto& w = waves_[{s, loop}];
        if (w.empty()) {
            Ear ear;
            if (loop)
                ear.voice.playLoop(bank_.image(s), bank_.cap(s));
            else
                ear.voice.playOnce(bank_.image(s), bank_.cap(s));
            ear.pull(80);
            w = std::move(ear.heard);
        }
        return w;
    }
    const Bank& bank_;
    std::map<std::pair<Sound, bool>, std::vector<double>> waves_;
};

struct Worst {
    double added = 0;  // the largest jump the cut adds to a step
    int periods = 0;   // in the turn whose sounds were cut after so many periods
};

TEST(SoundCuts, NoCutClicksAndTheNextSoundStartsAtOnce)
{
    const Bank bank;
    Alone alone(bank);
    std::map<std::string, Worst> worst;
    for (int periods = 2; periods <= 45; ++periods) {
        Turn turn(bank, periods);
        turn.run();
        const std::vector<double>& h = turn.ear.heard;
        for (const Cut& cut : turn.cuts) {
            SCOPED_TRACE(std::string(cut.kind) + ", cut after " + std::to_string(periods) + " periods");
            const std::optional<Playing> out = cut.outgoing;
            const std::size_t c = cut.at;
            Worst& w = worst[cut.kind];
            for (std::size_t i = c - 1; i + 1 < c + kPeriod; ++i) {
                const double heard = std::abs(h[i + 1] - h[i]);
                const double own = std::abs(alone.at(out, i + 1) - alone.at(out, i)) +
                                   std::abs(alone.at(cut.incoming, i + 1) - alone.at(cut.incoming, i));
                if (heard - own > w.added) {
                    w.added = heard - own;
                    w.periods = periods;
                }
            }
            for (std::size_t i = c + kPeriod; i < c + 2 * kPeriod; ++i)
                ASSERT_NEAR(h[i], alone.at(cut.incoming, i), kSameSample)
                    << "one period after the cut, frame " << i - c << " is not the incoming sound alone";
        }
    }
    for (const auto& [kind, w] : worst) {
        EXPECT_LE(w.added, kLimit) << kind << ": the cut jumps by " << w.added << " of full scale (cut after "
                                   << w.periods << " periods)";
    }
}

// No sample reaches full scale at either usual device rate: not a steep
// onset once resampled (each sound from silence), nor a sound starting
// while the one before fades out under it (the strike inside the meter
// loop's fade, a jingle cut by the next roll), wherever the cuts fall.
TEST(SoundCuts, NoSampleOfATurnReachesFullScaleAt44100Or48000Hz)
{
    const Bank bank;
    for (int rate : {44100, 48000}) {
        int fullScale = 0;
        double loudest = 0;
        for (std::size_t s = 0; s < picotam::kSoundRegions.size(); ++s) {
            Ear ear(rate);
            ear.voice.playOnce(bank.image(Sound(s)), bank.cap(Sound(s)));
            ear.pull(80);
            EXPECT_EQ(ear.fullScale, 0) << picotam::kSoundRegions[s].file << " alone at " << rate << " Hz";
        }
        for (int periods = 2; periods <= 45; ++periods) {
            Turn turn(bank, periods, rate);
            turn.run();
            fullScale += turn.ear.fullScale;
            for (double v : turn.ear.heard)
                loudest = std::max(loudest, std::abs(v));
        }
        EXPECT_EQ(fullScale, 0) << rate << " Hz: samples at full scale";
        std::cout << "[ figures  ] " << rate << " Hz: loudest sample " << 20 * std::log10(loudest) << " dB full scale, "
                  << fullScale << " at full scale\n";
    }
}

}  // namespace
