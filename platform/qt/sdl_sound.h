// The one-voice sound player on an SDL audio device.
#pragma once

#include <SDL.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/platform.h"
#include "platform/wave.h"

namespace platform::qt {

// Opens the audio device on the first request. Without a usable device (no
// sound card, no sound server, SDL_AUDIODRIVER naming a driver that does not
// work) the player stays silent for good, without any message. A desktop
// mixer shows its stream as "効果音" of "ピコタム", role "game", unless the
// user's environment names them otherwise (see nameTheSoundForMixers).
class SdlSoundPlayer : public SoundPlayer {
public:
    SdlSoundPlayer();
    ~SdlSoundPlayer() override;
    SdlSoundPlayer(const SdlSoundPlayer&) = delete;
    SdlSoundPlayer& operator=(const SdlSoundPlayer&) = delete;

    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    // Pauses and closes the device: once it returns the audio thread is gone.
    void shutdown() override;

    // For tests: whether a device is open, and whether a sound is under way.
    bool deviceOpen() const { return device_ != 0; }
    bool isShutDown() const { return shutDown_; }
    bool playing();

private:
    bool ensureOpen();
    void play(const std::uint8_t* image, std::size_t size, bool loop);
    static void SDLCALL feed(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device_ = 0;
    bool tried_ = false;
    bool subsystemUp_ = false;
    bool shutDown_ = false;
    std::unique_ptr<wave::Voice> voice_;
};

}  // namespace platform::qt
