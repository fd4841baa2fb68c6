#include "assetgen/sounds.h"

#include "assetgen/wav_io.h"
#include "platform/wave_convert.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

namespace {

constexpr double kRate = kSampleRate;
constexpr double kTau = 2 * M_PI;

// Band-limited pulse wave: the harmonics of duty cycle d up to 4.5 kHz.
double pulse(double phase, double f, double duty)
{
    double s = 0;
    for (int k = 1; k * f < 4500; ++k)
        s += std::sin(M_PI * k * duty) / k * std::cos(kTau * k * phase);
    return s * 1.1;
}
// Band-limited triangle-like tone: odd harmonics falling with the square.
double soft(double phase, double f)
{
    double s = 0;
    for (int k = 1; k * f < 4500; k += 2)
        s += ((k / 2) % 2 ? -1.0 : 1.0) / (k * k) * std::sin(kTau * k * phase);
    return s;
}

// A muted horn: all harmonics falling as 1/k up to 4.5 kHz, those near
// 1 kHz lifted (a formant that stays put as the pitch falls), so that a low
// note still carries on small speakers, which play little of its root.
double horn(double phase, double f)
{
    double s = 0;
    for (int k = 1; k * f < 4500; ++k) {
        const double lift = 1 + 2 * std::exp(-std::pow((k * f - 1000) / 450, 2.0));
        s += lift / k * std::sin(kTau * k * phase);
    }
    return s;
}

struct Rng {
    unsigned state;
    double next()
    {  // -1..1
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 23) - 1.0;
    }
};

// Where a device plays a sound, between the file's samples, a steep wave
// swings past them: the strike's onset by 2.3 dB. Every sound keeps its
// swing 1.25 dB under full scale at the usual device rates, as the game's
// own resampler makes it (0.25 dB of that for the 8-bit rounding).
const double kTruePeakCeiling = std::pow(10.0, -1.25 / 20);

// Brings the true peak down to kTruePeakCeiling with a gain that dips
// smoothly (over 3 ms either side) around each swing that goes past it and
// leaves the rest alone, so the sound loses none of its body.
void limitTruePeak(std::vector<double>& s)
{
    const int n = int(s.size()), reach = 33;
    for (int pass = 0; pass < 12; ++pass) {
        std::vector<double> need(size_t(n), 1.0);  // the gain each sample needs
        bool over = false;
        const std::vector<float> in(s.begin(), s.end());
        for (int rate : {44100, 48000}) {
            const std::vector<float> out = platform::wave::resample(in, 1, kSampleRate, rate, in.size() * 8);
            for (size_t j = 0; j < out.size(); ++j) {
                const double v = std::abs(double(out[j]));
                if (v <= kTruePeakCeiling)
                    continue;
                over = true;
                const int i = std::min(n - 1, int(std::lround(double(j) * kSampleRate / rate)));
                need[size_t(i)] = std::min(need[size_t(i)], 0.998 * kTruePeakCeiling / v);
            }
        }
        if (!over)
            return;
        std::vector<double> gain(size_t(n), 1.0);
        for (int i = 0; i < n; ++i) {
            if (need[size_t(i)] >= 1)
                continue;
            for (int k = -reach; k <= reach; ++k) {
                if (i + k < 0 || i + k >= n)
                    continue;
                const double shape = 0.5 * (1 + std::cos(M_PI * k / (reach + 1)));
                gain[size_t(i + k)] = std::min(gain[size_t(i + k)], 1 - (1 - need[size_t(i)]) * shape);
            }
        }
        for (int i = 0; i < n; ++i)
            s[size_t(i)] *= gain[size_t(i)];
    }
}

// Scales to the given peak, ramps the last `tail` samples down to silence
// and keeps the true peak under its ceiling.
std::vector<double> finish(std::vector<double> s, double peak, int tail)
{
    double m = 1e-9;
    for (double v : s)
        m = std::max(m, std::abs(v));
    const int n = int(s.size());
    for (int i = 0; i < n; ++i) {
        s[size_t(i)] *= peak / m;
        if (i >= n - tail)
            s[size_t(i)] *= double(n - 1 - i) / tail;
    }
    limitTruePeak(s);
    return s;
}

double env(double t, double attack, double release, double length)
{
    if (t < 0 || t > length)
        return 0;
    double e = 1;
    if (t < attack)
        e = t / attack;
    if (t > length - release)
        e = std::min(e, (length - t) / release);
    return e;
}

}  // namespace

std::vector<double> spinLoop()
{
    // Twelve quick notes, each starting and ending in silence, so the loop
    // wraps without a click.
    const int per = 462, count = 12;
    static const double notes[count] = {1046.5, 1318.5, 1568.0, 1760.0, 1568.0, 1318.5,
                                        1174.7, 1396.9, 1760.0, 2093.0, 1760.0, 1396.9};
    std::vector<double> s(size_t(per * count), 0.0);
    for (int n = 0; n < count; ++n)
        for (int i = 0; i < per; ++i) {
            const double t = i / kRate;
            double e = std::min(1.0, i / 8.0) * std::exp(-t / 0.016);
            e *= std::min(1.0, (per - 1 - i) / 16.0);
            s[size_t(n * per + i)] = e * soft(notes[n] * t, notes[n]);
        }
    return finish(s, 0.71, 1);
}

std::vector<double> winJingle()
{
    const int n = 5550;
    std::vector<double> s(size_t(n), 0.0);
    struct Note {
        double f, start, length;
    };
    const Note notes[] = {
        {523.25, 0.0, 0.07}, {659.25, 0.07, 0.07}, {783.99, 0.14, 0.07}, {1046.5, 0.21, 0.293}, {1318.5, 0.21, 0.293}};
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        double v = 0;
        for (const Note& note : notes) {
            const double lt = t - note.start;
            if (lt < 0 || lt > note.length)
                continue;
            double e = env(lt, 0.004, 0.012, note.length);
            const bool last = note.start > 0.2;
            if (last)
                e *= std::exp(-lt / 0.18) * (note.f > 1200 ? 0.55 : 1.0);
            const double vib = last ? 1 + 0.006 * std::sin(kTau * 7 * lt) : 1;
            v += e * pulse(note.f * vib * lt, note.f, 0.25);
        }
        s[size_t(i)] = v;
    }
    return finish(s, 0.8, 200);
}

std::vector<double> loseSound()
{
    // Two falling notes of a muted horn, the second sagging lower: wah-wah.
    const int n = 2850;
    std::vector<double> s(size_t(n), 0.0);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        double f = 0, e = 0;
        if (t < 0.11) {
            f = 233 - 30 * t / 0.11;
            e = env(t, 0.005, 0.02, 0.11);
        } else if (t > 0.125) {
            const double lt = t - 0.125;
            f = 175 * std::pow(0.6, lt / 0.13);
            e = env(lt, 0.005, 0.03, 0.133);
        }
        phase += f / kRate;
        s[size_t(i)] = f > 0 ? e * horn(phase, f) : 0;
    }
    return finish(s, 0.82, 60);
}

std::vector<double> strike()
{
    // The hammer on the pad: a crack of bright noise, the pad's knock (a few
    // wooden modes between 600 Hz and 2.7 kHz, each bending down a little as
    // the hammer leaves) and the thump under them. The knock carries the blow
    // on small speakers, which play little of the thump.
    const int n = 2600;
    std::vector<double> s(size_t(n), 0.0);
    Rng rng{99};
    struct Mode {
        double f, decay, amp, phase;
    } modes[] = {{640, 0.075, 1.0, 0}, {1130, 0.05, 0.7, 0}, {1720, 0.035, 0.5, 0}, {2650, 0.022, 0.35, 0}};
    double phase = 0, last = 0;
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double f = 55 + 150 * std::exp(-t / 0.025);
        phase += f / kRate;
        const double thump = std::sin(kTau * phase) * std::exp(-t / 0.07);
        double knock = 0;
        for (Mode& m : modes) {
            m.phase += m.f * (1 + 0.04 * std::exp(-t / 0.01)) / kRate;
            knock += m.amp * std::sin(kTau * m.phase) * std::exp(-t / m.decay);
        }
        const double white = rng.next();
        const double crack = (white - last) * std::exp(-t / 0.008);  // the difference: only the highs
        last = white;
        s[size_t(i)] = std::tanh(1.6 * (0.8 * thump + 0.6 * knock + 0.45 * crack)) * std::min(1.0, i / 3.0);
    }
    return finish(s, 0.91, 300);
}

std::vector<double> meterLoop()
{
    // One rising "bweep" per loop, silent at both ends.
    const int n = 2150;
    std::vector<double> s(size_t(n), 0.0);
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        const double u = double(i) / n;
        const double f = 330 * std::pow(2.6, u);
        phase += f / kRate;
        const double e = std::min({1.0, i / 120.0, (n - 1 - i) / 260.0});
        s[size_t(i)] = e * pulse(phase, f, 0.3);
    }
    return finish(s, 0.5, 1);
}

std::vector<double> flightLoop()
{
    // A propeller drone: everything repeats a whole number of times in the
    // loop (100 Hz tone, 25 Hz beat, noise made of 2.5 Hz harmonics). The
    // tone's partials around 1 kHz are lifted, a nasal buzz that small
    // speakers play, and their phases are scattered so the wave has no tall
    // peaks to hold the level down.
    const int n = 4410;
    std::vector<double> s(size_t(n), 0.0);
    Rng rng{5};
    std::vector<std::pair<double, double>> hiss;  // frequency, phase
    for (int k = 120; k <= 560; k += 2)
        hiss.push_back({k * 2.5, kTau * (rng.next() + 1) / 2});
    std::vector<std::pair<double, double>> tone;  // amplitude, phase of 100 Hz harmonic k
    for (int k = 1; k * 100 < 2500; ++k) {
        const double lift = 1 + 6 * std::exp(-std::pow((k * 100 - 1000) / 450.0, 2.0));
        tone.push_back({lift / k, M_PI * rng.next()});
    }
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        double buzz = 0;
        for (size_t k = 0; k < tone.size(); ++k)
            buzz += tone[k].first * std::sin(kTau * 100 * double(k + 1) * t + tone[k].second);
        double h = 0;
        for (const auto& [f, p] : hiss)
            h += std::sin(kTau * f * t + p);
        const double beat = 0.75 + 0.25 * std::sin(kTau * 25 * t);
        s[size_t(i)] = beat * (0.7 * buzz + 0.05 * h);
    }
    // Begin the file where the wave crosses zero going up, so that it starts
    // and ends near silence; the wrap itself is seamless anyway.
    int start = 0;
    double best = 1e9;
    for (int i = 1; i < n; ++i)
        if (s[size_t(i - 1)] < 0 && s[size_t(i)] >= 0 && s[size_t(i)] < best) {
            best = s[size_t(i)];
            start = i;
        }
    std::rotate(s.begin(), s.begin() + start, s.end());
    return finish(s, 0.9, 1);
}

std::vector<double> diceRattle()
{
    const int n = 2950;
    std::vector<double> s(size_t(n), 0.0);
    Rng rng{3};
    const double hits[] = {0.0, 0.032, 0.058, 0.094, 0.118, 0.158, 0.186, 0.222};
    int idx = 0;
    for (double at : hits) {
        const double f1 = 1900 + 1300 * (rng.next() + 1) / 2;
        const double f2 = 780 + 300 * (rng.next() + 1) / 2;
        const double amp = 1.0 - 0.08 * idx++;
        for (int i = int(at * kRate); i < n; ++i) {
            const double t = i / kRate - at;
            if (t > 0.08)
                break;
            const double e = amp * std::exp(-t / 0.012);
            const double knock = std::sin(kTau * f1 * t) + 0.7 * std::sin(kTau * f2 * t) * std::exp(-t / 0.024);
            const double grit = t < 0.003 ? rng.next() : 0;
            s[size_t(i)] += e * (0.8 * knock + 0.6 * grit) * std::min(1.0, t * kRate / 3);
        }
    }
    // Rounded off where the clacks pile up, so that the rattle holds its
    // level between them rather than in a few tall spikes.
    for (double& v : s)
        v = std::tanh(0.7 * v);
    return finish(s, 0.92, 200);
}

std::vector<double> click()
{
    const int n = 2200;
    std::vector<double> s(size_t(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = i / kRate;
        const double e = std::min(1.0, i / 20.0);
        s[size_t(i)] = e * (std::sin(kTau * 1568 * t) * std::exp(-t / 0.06) +
                            0.35 * std::sin(kTau * 1568 * 2.76 * t) * std::exp(-t / 0.02));
    }
    return finish(s, 0.72, 300);
}

}  // namespace assetgen
