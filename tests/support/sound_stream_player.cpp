// Plays a quiet looping tone through the real backend's sound player until
// its standard input closes, then shuts the player down and ends. Prints
// "playing" once the sound is under way; ends with status 1 if no audio
// device opened. The mixer check runs it against a sound server of its own,
// with the environment that check chooses.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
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

int main()
{
    const std::vector<std::uint8_t> image = tone();
    platform::qt::SdlSoundPlayer player;
    player.open();
    player.waitUntilSettled(std::chrono::seconds(15));
    player.playLoop(image.data(), image.size());
    if (!player.deviceOpen() || !player.playing()) {
        std::fputs("sound_stream_player: no audio device opened\n", stderr);
        return 1;
    }
    std::puts("playing");
    std::fflush(stdout);
    char c;
    while (::read(0, &c, 1) > 0) { }
    player.shutdown();
    return 0;
}
