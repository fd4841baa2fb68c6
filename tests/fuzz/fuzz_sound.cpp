// Bytes as one of the game's sound files. The first byte picks one of the
// eight regions of the sound bank; the rest is stored into a buffer of
// exactly that region's cap, zero-filled past the input and cut at the cap,
// as the bank reads a file. Then the region plays once and looped through
// the real playback code: a Voice filled buffer by buffer, and (for inputs
// whose first byte is 0xf8 or above: the device start and stop are slow) the SDL player on SDL's dummy driver.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "media/soundbank.h"
#include "platform/qt/sdl_sound.h"
#include "platform/voice.h"
#include "platform/wave.h"

namespace {

platform::wave::Format deviceFormat()
{
    return {platform::wave::Format::Sample::S16, platform::wave::kNativeBigEndian, 2, 44100};
}

void pull(platform::wave::Voice& voice, int buffers)
{
    std::vector<std::uint8_t> out(2048);
    for (int i = 0; i < buffers; ++i)
        voice.fill(out.data(), int(out.size()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::size_t cap = picotam::kSoundRegions[data[0] % 8].cap;
    std::vector<std::uint8_t> region(cap, 0);
    std::memcpy(region.data(), data + 1, std::min(size - 1, cap));
    const std::uint8_t* image = region.data();

    platform::wave::Voice voice(deviceFormat());
    voice.playOnce(image, cap);
    pull(voice, 4);
    voice.playLoop(image, cap);
    pull(voice, 16);
    voice.stop(image);
    if (voice.playing())
        __builtin_trap();

    if (data[0] >= 0xf8) {
        platform::qt::SdlSoundPlayer player;
        player.open();
        player.waitUntilSettled(std::chrono::seconds(5));
        player.playOnce(image, cap);
        player.playLoop(image, cap);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));  // let the audio thread take a buffer or two
        player.stop(image);
        player.shutdown();
    }
    return 0;
}
