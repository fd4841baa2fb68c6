// The first sound after the audio device has closed for silence: from the
// request to the first period of output that carries it, on the real sound
// player, with whatever SDL_AUDIODRIVER (and PULSE_SERVER) scripts/bench
// gives. The player closes its device after 300 ms of silence here, so each
// of the rounds below starts from a closed device.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support.h"
#include "platform/qt/sdl_sound.h"
#include "tests/support/wave_writer.h"

namespace {

using namespace std::chrono_literals;

constexpr double kTargetMs = 30;
constexpr int kRounds = 15;

// A short buzz: 16-bit mono, 20 ms at 22050 Hz.
std::vector<std::uint8_t> buzz()
{
    return testsupport::waveFile(16, 1, 22050, 441, [](std::size_t i) {
        const auto s = std::uint16_t(std::int16_t(i / 2 % 50 < 25 ? 4000 : -4000));
        return std::uint8_t(i % 2 == 0 ? s & 0xff : s >> 8);
    });
}

}  // namespace

int main()
{
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string label = std::string("SDL ") + (driver != nullptr ? driver : "default") + " driver";
    const char* section = "7 sound";
    const std::vector<std::uint8_t> sound = buzz();
    platform::qt::SdlSoundPlayer player(300ms);
    player.open();
    if (!player.waitUntilSettled(15s) || !player.deviceOpen()) {
        bench::row(section, "request to first sound after an idle close, " + label, "no audio device opened", "-",
                   "<= 30 ms", false);
        return 1;
    }
    std::vector<double> delays;
    for (int round = 0; round < kRounds; ++round) {
        if (!player.waitUntilIdle(10s))
            break;
        player.playOnce(sound.data(), sound.size());
        if (const auto delay = player.waitForStartDelay(5s))
            delays.push_back(double(delay->count()) / 1000);
    }
    if (delays.size() != std::size_t(kRounds)) {
        bench::row(section, "request to first sound after an idle close, " + label,
                   std::to_string(kRounds - int(delays.size())) + " of " + std::to_string(kRounds) + " not heard", "-",
                   "<= 30 ms", false);
        return 1;
    }
    // A null sink of PulseAudio renders in clocked blocks of up to 2 s while
    // no stream asks for less, and a new stream's first period waits for the
    // block under way to end: those rounds show as the maximum.
    const bench::Summary s = bench::summarize(delays);
    const auto within = std::count_if(delays.begin(), delays.end(), [](double ms) { return ms <= kTargetMs; });
    bench::row(section, "request to first sound after an idle close, " + label,
               "median " + bench::fixed(s.median, 1) + " / max " + bench::fixed(s.max, 1) + " ms, " +
                   std::to_string(within) + " of " + std::to_string(s.count) + " within 30 ms",
               "one device period " + bench::fixed(512.0 * 1000 / 44100, 1) + " ms", "median <= 30 ms",
               s.median <= kTargetMs);
    player.shutdown();
    return 0;
}
