// Plays a quiet looping tone through the real backend's sound player until
// its standard input closes, then shuts the player down and ends. Prints
// "playing" once the sound is under way; ends with status 1 if no audio
// device opened. The mixer check runs it against a sound server of its own,
// with the environment that check chooses.
//
// With `--idle-ms N` the device closes after N ms of silence, and each line
// of standard input is a command: "stop" ends the loop and answers "idle"
// once the device has closed (or "still open" after 10 s); "play" plays the
// tone once and answers "started <microseconds from the request to the first
// period that carried it>" (or "not started" after 5 s).
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#include "platform/qt/sdl_sound.h"
#include "tests/support/wave_writer.h"

// For the sanitizer build (the hook is unused elsewhere): SDL 2.26's
// PulseAudio driver asks for a sink's details when one appears and never
// releases libpulse's handle of that request (88 bytes, once). The leak shows
// only in libpulse's own frames, so this lets that library alone go: what SDL
// and the game allocate themselves is still checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libpulse.so\n"; }

namespace {

// Half a second of a soft 441 Hz tone, 16-bit mono at 22050 Hz: a whole
// number of periods, so the loop has no click.
std::vector<std::uint8_t> tone()
{
    constexpr int kRate = 22050;
    return testsupport::waveFile(16, 1, kRate, kRate / 2, [](std::size_t i) {
        const auto s = std::uint16_t(std::int16_t(1000 * std::sin(2 * std::numbers::pi * 441 * double(i / 2) / kRate)));
        return std::uint8_t(i % 2 == 0 ? s & 0xff : s >> 8);
    });
}

}  // namespace

int main(int argc, char** argv)
{
    const bool commands = argc == 3 && std::strcmp(argv[1], "--idle-ms") == 0;
    const std::chrono::milliseconds idleAfter =
        commands ? std::chrono::milliseconds(std::atoi(argv[2])) : platform::qt::kIdleAfter;
    const std::vector<std::uint8_t> image = tone();
    platform::qt::SdlSoundPlayer player(idleAfter);
    player.open();
    player.waitUntilSettled(std::chrono::seconds(15));
    player.playLoop(image.data(), image.size());
    if (!player.deviceOpen() || !player.playing()) {
        std::fputs("sound_stream_player: no audio device opened\n", stderr);
        return 1;
    }
    std::puts("playing");
    std::fflush(stdout);
    std::string line;
    char c;
    while (::read(0, &c, 1) > 0) {
        if (c != '\n') {
            line += c;
            continue;
        }
        if (commands && line == "stop") {
            player.stop(image.data());
            std::puts(player.waitUntilIdle(std::chrono::seconds(10)) ? "idle" : "still open");
        } else if (commands && line == "play") {
            player.playOnce(image.data(), image.size());
            if (const auto delay = player.waitForStartDelay(std::chrono::seconds(5)))
                std::printf("started %lld\n", static_cast<long long>(delay->count()));
            else
                std::puts("not started");
        }
        std::fflush(stdout);
        line.clear();
    }
    player.shutdown();
    return 0;
}
