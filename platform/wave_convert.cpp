#include "platform/wave_convert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace platform::wave {

namespace {

std::uint32_t readRaw(const std::uint8_t* at, std::size_t bytes, bool big)
{
    std::uint32_t raw = 0;
    for (std::size_t b = 0; b < bytes; ++b)
        raw |= std::uint32_t(at[b]) << (8 * (big ? bytes - 1 - b : b));
    return raw;
}

void writeRaw(std::uint8_t* at, std::size_t bytes, bool big, std::uint32_t raw)
{
    for (std::size_t b = 0; b < bytes; ++b)
        at[b] = std::uint8_t(raw >> (8 * (big ? bytes - 1 - b : b)));
}

// ------------------------------------------------------------- channels

// Where each channel of a frame sounds, in the order wave files and audio
// devices share for 1 to 8 channels: front left and right, then centre and
// low frequencies, then pairs of left and right (surround, back).
enum class Side { Left, Right, Centre, Low };

Side sideOf(int channel, int channels)
{
    constexpr Side L = Side::Left, R = Side::Right, C = Side::Centre, F = Side::Low;
    static constexpr Side kLayouts[8][8] = {
        {C},                       // mono
        {L, R},                    // stereo
        {L, R, C},                 // 3.0
        {L, R, L, R},              // quadraphonic
        {L, R, C, L, R},           // 5.0
        {L, R, C, F, L, R},        // 5.1
        {L, R, C, F, C, L, R},     // 6.1
        {L, R, C, F, L, R, L, R},  // 7.1
    };
    return kLayouts[channels - 1][channel];
}

// Weights of each input channel in each output channel, one row per output
// channel, summing to 1 (or 0: a low-frequency channel made from a sound
// without one stays silent).
std::vector<float> mixWeights(int from, int to)
{
    std::vector<float> w(std::size_t(from) * std::size_t(to), 0.0f);
    auto at = [&](int o, int i) -> float& { return w[std::size_t(o) * std::size_t(from) + std::size_t(i)]; };
    for (int o = 0; o < to; ++o) {
        for (int i = 0; i < from; ++i) {
            // Mono: the one channel everywhere, or all of them averaged.
            const bool mono = from == 1 || to == 1;
            if (mono || (sideOf(o, to) == sideOf(i, from) && sideOf(o, to) != Side::Low))
                at(o, i) = 1;
        }
    }
    if (from > 1 && to > 1) {
        bool centreIn = false, centreOut = false;
        for (int i = 0; i < from; ++i)
            centreIn = centreIn || sideOf(i, from) == Side::Centre;
        for (int o = 0; o < to; ++o)
            centreOut = centreOut || sideOf(o, to) == Side::Centre;
        for (int o = 0; o < to; ++o) {
            const Side side = sideOf(o, to);
            for (int i = 0; i < from; ++i) {
                const Side in = sideOf(i, from);
                // A centre made from left and right; a centre with nowhere
                // of its own goes to both sides.
                if ((side == Side::Centre && !centreIn && (in == Side::Left || in == Side::Right)) ||
                    (!centreOut && in == Side::Centre && (side == Side::Left || side == Side::Right)))
                    at(o, i) = 1;
            }
        }
    }
    for (int o = 0; o < to; ++o) {
        float sum = 0;
        for (int i = 0; i < from; ++i)
            sum += at(o, i);
        for (int i = 0; sum > 0 && i < from; ++i)
            at(o, i) /= sum;
    }
    return w;
}

std::vector<float> mix(const std::vector<float>& in, int from, int to)
{
    if (from == to)
        return in;
    const std::vector<float> weights = mixWeights(from, to);
    const std::size_t frames = in.size() / std::size_t(from);
    std::vector<float> out(frames * std::size_t(to));
    for (std::size_t f = 0; f < frames; ++f) {
        const float* src = in.data() + f * std::size_t(from);
        float* dst = out.data() + f * std::size_t(to);
        const float* row = weights.data();
        for (int o = 0; o < to; ++o, row += from) {
            float v = 0;
            for (int i = 0; i < from; ++i)
                v += row[i] * src[i];
            dst[o] = v;
        }
    }
    return out;
}

// ----------------------------------------------------------------- rate

// The resampling filter: a sinc cut off below the Nyquist frequency of the
// lower rate, under a Kaiser window reaching kHalfWidth periods of that rate
// to each side. It passes what lies below about 0.8 of that frequency
// (4.4 kHz for the game's 11025 Hz sounds) and keeps what lies above it
// more than 70 dB down, well under the noise of 8-bit samples.
constexpr int kHalfWidth = 24;    // periods of the lower rate
constexpr double kCutoff = 0.9;   // of the lower rate's Nyquist frequency
constexpr double kBeta = 8.0;     // the window's shape
constexpr int kTableSteps = 512;  // table points a period

// Bessel function I0, for the Kaiser window.
double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
        if (term < sum * 1e-12)
            break;
    }
    return sum;
}

// The filter from 0 to kHalfWidth periods, kTableSteps points a period, and
// a 0 past the end so that interpolation never reads beyond.
const std::vector<float>& filterTable()
{
    static const std::vector<float> table = [] {
        std::vector<float> t(std::size_t(kHalfWidth * kTableSteps + 2), 0.0f);
        const double norm = besselI0(kBeta);
        for (int k = 0; k <= kHalfWidth * kTableSteps; ++k) {
            const double u = double(k) / kTableSteps;
            const double x = std::numbers::pi * kCutoff * u;
            const double sinc = k == 0 ? 1.0 : std::sin(x) / x;
            const double r = u / kHalfWidth;
            t[std::size_t(k)] = float(sinc * besselI0(kBeta * std::sqrt(std::max(0.0, 1 - r * r))) / norm);
        }
        return t;
    }();
    return table;
}

// The filter at u periods of the lower rate from its middle.
float filterAt(const std::vector<float>& table, double u)
{
    const double x = std::abs(u) * kTableSteps;
    if (x >= double(kHalfWidth * kTableSteps))
        return 0;
    const auto i = std::size_t(x);
    const float f = float(x - double(i));
    return table[i] + f * (table[i + 1] - table[i]);
}

}  // namespace

std::vector<float> resample(const std::vector<float>& in, std::size_t channels, int from, int to, std::size_t maxFrames)
{
    if (channels == 0 || from <= 0 || to <= 0)
        return {};
    const std::size_t frames = in.size() / channels;
    if (frames == 0)
        return {};
    if (from == to)
        return {in.begin(), in.begin() + std::ptrdiff_t(frames * channels)};

    const std::uint64_t outFrames = std::max<std::uint64_t>(
        1, (std::uint64_t(frames) * std::uint64_t(to) + std::uint64_t(from) / 2) / std::uint64_t(from));
    if (outFrames > maxFrames)
        return {};

    // Output frame n lies at input frame n * from / to = (n * m) / l: a whole
    // frame and one of l phases between it and the next.
    const std::uint64_t g = std::gcd(std::uint64_t(from), std::uint64_t(to));
    const std::uint64_t l = std::uint64_t(to) / g, m = std::uint64_t(from) / g;
    // Input periods in one period of the lower rate, and the frames on each
    // side of an output frame that the filter reaches.
    const double scale = std::min(1.0, double(to) / double(from));
    const auto reach = std::int64_t(std::ceil(kHalfWidth / scale));
    const auto taps = std::size_t(2 * reach);

    // The taps of one phase, input frames base - reach + 1 on, scaled to sum
    // to 1 so that a level stays the level it was.
    const std::vector<float>& table = filterTable();
    auto weigh = [&](std::uint64_t phase, float* w) {
        const double frac = double(phase) / double(l);
        double sum = 0;
        for (std::size_t i = 0; i < taps; ++i) {
            w[i] = filterAt(table, (frac + double(reach - 1) - double(i)) * scale);
            sum += w[i];
        }
        for (std::size_t i = 0; i < taps; ++i)
            w[i] = float(w[i] / sum);
    };
    // Few phases (11025 Hz to 44100 Hz has four): each weighed once.
    const bool cached = l <= 4096 && l * taps <= (std::size_t(1) << 20);
    std::vector<float> weights(cached ? std::size_t(l) * taps : taps);
    if (cached) {
        for (std::uint64_t p = 0; p < l; ++p)
            weigh(p, weights.data() + p * taps);
    }

    std::vector<float> out(std::size_t(outFrames) * channels);
    const auto last = std::int64_t(frames);
    for (std::uint64_t n = 0; n < outFrames; ++n) {
        const std::uint64_t pos = n * m;
        const std::uint64_t phase = pos % l;
        const float* w = weights.data();
        if (cached)
            w += phase * taps;
        else
            weigh(phase, weights.data());
        const std::int64_t first = std::int64_t(pos / l) - reach + 1;
        float* dst = out.data() + n * channels;
        // Past either end of the sound lies silence.
        const std::int64_t from0 = std::max<std::int64_t>(0, -first);
        const std::int64_t to0 = std::min<std::int64_t>(std::int64_t(taps), last - first);
        for (std::size_t c = 0; c < channels; ++c) {
            float acc = 0;
            const float* src = in.data() + c;
            for (std::int64_t i = from0; i < to0; ++i)
                acc += w[i] * src[std::size_t(first + i) * channels];
            dst[c] = acc;
        }
    }
    return out;
}

double readSample(const std::uint8_t* at, const Format& format)
{
    const std::uint32_t raw = readRaw(at, format.sampleBytes(), format.bigEndian);
    switch (format.sample) {
    case Format::Sample::U8: return (double(raw) - 128) / 128;
    case Format::Sample::S8: return double(std::int8_t(raw)) / 128;
    case Format::Sample::U16: return (double(raw) - 32768) / 32768;
    case Format::Sample::S16: return double(std::int16_t(raw)) / 32768;
    case Format::Sample::S32: return double(std::int32_t(raw)) / 2147483648.0;
    case Format::Sample::F32: {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return std::isfinite(f) ? std::clamp(double(f), -1.0, 1.0) : 0.0;
    }
    }
    return 0;
}

void writeSample(std::uint8_t* at, const Format& format, double value)
{
    value = std::clamp(value, -1.0, 1.0);
    const std::size_t bytes = format.sampleBytes();
    std::uint32_t raw;
    if (format.sample == Format::Sample::F32) {
        const float f = float(value);
        std::memcpy(&raw, &f, sizeof raw);
    } else {
        const double half = std::ldexp(1.0, int(8 * bytes) - 1);
        std::int64_t q =
            std::clamp<std::int64_t>(std::llround(value * half), -std::int64_t(half), std::int64_t(half) - 1);
        if (!format.isSigned())
            q += std::int64_t(half);
        raw = std::uint32_t(q);
    }
    writeRaw(at, bytes, format.bigEndian, raw);
}

std::vector<std::uint8_t> convert(const Pcm& pcm, const Format& to)
{
    const Format& from = pcm.format;
    if (from.frameBytes() == 0 || to.frameBytes() == 0 || from.rate <= 0 || to.rate <= 0 || from.channels > 8 ||
        to.channels > 8)
        return {};
    const std::size_t frames = pcm.frames();
    if (frames == 0)
        return {};
    const std::size_t fromBytes = from.frameBytes(), toBytes = to.frameBytes();
    if (from == to)
        return {pcm.bytes.begin(), pcm.bytes.begin() + std::ptrdiff_t(frames * fromBytes)};

    // Floats of the most channels on the way take 4 bytes a sample too.
    const std::size_t widest = std::max(toBytes, 4 * std::size_t(std::max(from.channels, to.channels)));
    const std::size_t maxFrames = kMaxConvertedBytes / widest;
    if (frames > maxFrames)
        return {};

    std::vector<float> samples(frames * std::size_t(from.channels));
    const std::size_t step = from.sampleBytes();
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = float(readSample(pcm.bytes.data() + i * step, from));
    // Fewer channels before the rate changes, more after: the filter has
    // the fewest samples to go through.
    if (to.channels < from.channels)
        samples = mix(samples, from.channels, to.channels);
    samples = resample(samples, std::size_t(std::min(from.channels, to.channels)), from.rate, to.rate, maxFrames);
    if (to.channels > from.channels)
        samples = mix(samples, from.channels, to.channels);

    std::vector<std::uint8_t> out(samples.size() * to.sampleBytes());
    for (std::size_t i = 0; i < samples.size(); ++i)
        writeSample(out.data() + i * to.sampleBytes(), to, samples[i]);
    return out;
}

}  // namespace platform::wave
