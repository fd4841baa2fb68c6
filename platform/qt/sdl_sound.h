// The one-voice sound player on an SDL audio device.
#pragma once

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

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

// Opens the audio device on a worker thread of its own, from open() or the
// first request on: a sound server that takes its time, or accepts the
// connection and never answers, holds up neither the window nor an end
// request. Sounds requested before the device is open are not heard. It is
// closed on a thread of its own too: a sound server that stops answering
// while the game plays holds up neither the close nor the program's end.
// Without a usable device (no sound card, no sound server, SDL_AUDIODRIVER
// naming a driver that does not work) the player stays silent for good,
// without any message. A desktop mixer shows its stream as "効果音" of
// "ピコタム", role "game", unless the user's environment names them otherwise
// (see nameTheSoundForMixers).
class SdlSoundPlayer : public SoundPlayer {
public:
    SdlSoundPlayer();
    ~SdlSoundPlayer() override;
    SdlSoundPlayer(const SdlSoundPlayer&) = delete;
    SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

    // Starts opening the device, if nothing has yet; returns at once.
    void open();
    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    // Ends all sound and returns at once: what plays fades out (at most
    // about 40 ms), then an open device is paused and closed, on a thread of
    // its own. A device still opening is left to its worker, which closes it
    // if it ever opens. The player's destructor gives both about a second
    // to finish, and leaves behind one that a stalled sound server holds,
    // without the audio library's own shutdown.
    void shutdown() override;

    // For tests: waits up to `limit` for the device to open or fail; whether
    // it has settled.
    bool waitUntilSettled(std::chrono::milliseconds limit);
    // Whether a device is open, and whether a sound is under way.
    bool deviceOpen() const;
    bool isShutDown() const { return shutDown_; }
    bool playing();

private:
    struct Device;
    static void openOn(const std::shared_ptr<Device>& device);
    static int SDLCALL opener(void* share);
    static void closeOn(const std::shared_ptr<Device>& device);
    static int SDLCALL closer(void* share);
    // The open device, or nothing (not yet, never, or shut down).
    Device* ready() const;
    void play(const std::uint8_t* image, std::size_t size, bool loop);
    static void SDLCALL feed(void* device, Uint8* stream, int len);

    std::shared_ptr<Device> device_;  // none once shut down
    std::shared_ptr<Device> worker_;  // what the worker shares, for the end
    SDL_Thread* opener_ = nullptr;
    SDL_Thread* closer_ = nullptr;  // closes the device shut down
    bool shutDown_ = false;
};

}  // namespace platform::qt
