// The one-voice sound player on an SDL audio device.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include "platform/platform.h"
#include "platform/wave.h"

namespace platform::qt {

// The voice's format of an SDL_AudioSpec (sample format, channels, rate),
// or nothing if the voice cannot write it: a sample format SDL has and the
// voice lacks, no channels or more than 8, no rate.
std::optional<wave::Format> voiceFormat(const SDL_AudioSpec& audio);
// The SDL_AudioSpec of a format (sample format, channels, rate; the rest
// zero).
SDL_AudioSpec sdlAudio(const wave::Format& format);

// How long the device stays open through silence before it is closed. The
// longest quiet stretch of play (a result shown for two seconds) is well
// inside it, and the meter's loop sounds all the while it runs.
constexpr std::chrono::milliseconds kIdleAfter{5000};

// Opens the audio device on a worker thread of its own, from open() or the
// first request on, loading the audio library there the first time (see
// sdl_library.h): a sound server that takes its time, or accepts the
// connection and never answers, holds up neither the window nor an end
// request. After idleAfter of silence the same thread closes the device,
// so the sound server may let the sound card rest and no audio thread feeds
// it silence, and reopens it for the next sound (a few milliseconds with a
// local server). A sound asked for while the device is not open starts as
// soon as it is ready, unless the device took longer than a second, when a
// sound played once would be out of step with the board and is dropped
// (a loop still starts). The device is closed on that thread at the end too:
// a sound server that stops answering while the game plays holds up neither
// the close nor the program's end. Without a usable device at the start (no
// sound card, no sound server, SDL_AUDIODRIVER naming a driver that does not
// work, or no audio library, libSDL2-2.0.so.0) the player stays silent for
// good, without any message. A desktop mixer shows its stream as "効果音" of
// "ピコタム", role "game", unless the user's environment names them otherwise
// (see nameTheSoundForMixers).
class SdlSoundPlayer : public SoundPlayer {
public:
    explicit SdlSoundPlayer(std::chrono::milliseconds idleAfter = kIdleAfter);
    ~SdlSoundPlayer() override;
    SdlSoundPlayer(const SdlSoundPlayer&) = delete;
    SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

    // Starts opening the device, if nothing has yet; returns at once.
    void open();
    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    // Ends all sound and returns at once: what plays fades out (at most
    // about 40 ms), then an open device is paused and closed, on the
    // player's thread. A device still opening is closed by that thread if
    // it ever opens. The player's destructor gives the thread about a second
    // to finish, and leaves behind one that a stalled sound server holds,
    // without the audio library's own shutdown.
    void shutdown() override;

    // For tests and measurements: waits up to `limit` for the first opening
    // of the device to succeed or fail; whether it has settled.
    bool waitUntilSettled(std::chrono::milliseconds limit);
    // Waits up to `limit` for the device to be closed for silence.
    bool waitUntilIdle(std::chrono::milliseconds limit);
    // Whether a device is open, and whether a sound is under way (playing,
    // or waiting for the device).
    bool deviceOpen() const;
    bool isShutDown() const { return shutDown_; }
    bool playing();
    // From the last request to play to the first period of output that
    // carried sound, or nothing while it has not come (yet).
    std::optional<std::chrono::microseconds> lastStartDelay() const;
    // Waits up to `limit` for that delay; what lastStartDelay() then says.
    std::optional<std::chrono::microseconds> waitForStartDelay(std::chrono::milliseconds limit) const;

private:
    struct Device;
    static void run(Device& device);
    static bool openDevice(Device& device);
    static void closeDevice(Device& device, bool fade);
    static void startPending(Device& device);
    static void SDLCALL feed(void* device, Uint8* stream, int len);
    void play(const std::uint8_t* image, std::size_t size, bool loop);

    const std::chrono::milliseconds idleAfter_;
    std::shared_ptr<Device> device_;  // none before open()
    std::thread worker_;
    bool shutDown_ = false;
};

}  // namespace platform::qt
