#include "platform/qt/sdl_sound.h"

#include <QByteArray>
#include <QtGlobal>

namespace platform::qt {

namespace {

// Small enough that a sound starts at once after its request.
constexpr Uint16 kDeviceFrames = 512;

// How a desktop mixer (pavucontrol, `pactl list sink-inputs`; PipeWire's
// through pipewire-pulse) shows the game's sound: the application, its one
// stream and what that stream is for. Must run before the audio subsystem
// starts, which is when SDL's PulseAudio driver names its client.
//
// Every name is set at SDL's lowest priority: whatever the user put in the
// environment wins (SDL_AUDIO_DEVICE_APP_NAME, SDL_AUDIO_DEVICE_STREAM_NAME,
// SDL_AUDIO_DEVICE_STREAM_ROLE, and SDL_APP_NAME, which SDL uses for the
// application when the audio one is unset).
void nameTheSoundForMixers()
{
    const char* const appName = SDL_GetHint(SDL_HINT_APP_NAME);
    if (appName == nullptr || *appName == '\0')
        SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ピコタム", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "効果音", SDL_HINT_DEFAULT);
    SDL_SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game", SDL_HINT_DEFAULT);

    // SDL 2.26's PulseAudio driver passes no role to the server (only its
    // PipeWire driver reads the hint). The PulseAudio client library takes
    // properties of the whole client from the environment, and the server
    // hands them on to the client's streams: the role goes that way, unless
    // the user already gives one there. Through qputenv, whose lock Qt's own
    // readers of the environment take too; the audio thread does not run yet.
    const char* const role = SDL_GetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE);
    if (role != nullptr && *role != '\0' && !qEnvironmentVariableIsSet("PULSE_PROP_media.role") &&
        !qgetenv("PULSE_PROP").contains("media.role"))
        qputenv("PULSE_PROP_media.role", QByteArray(role));
}

}  // namespace

SdlSoundPlayer::SdlSoundPlayer() = default;

SdlSoundPlayer::~SdlSoundPlayer() { shutdown(); }

bool SdlSoundPlayer::ensureOpen()
{
    if (shutDown_)
        return false;
    if (tried_)
        return device_ != 0;
    tried_ = true;

    // The program handles its own end requests; SDL must not take SIGINT.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    nameTheSoundForMixers();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_ClearError();
        return false;
    }
    subsystemUp_ = true;

    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDeviceFrames;
    want.callback = &SdlSoundPlayer::feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    // The device's own rate saves SDL a second resampling; format and
    // channels stay ours (SDL converts if the device differs).
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        SDL_ClearError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
        return false;
    }
    voice_ = std::make_unique<wave::Voice>(have);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SDLCALL SdlSoundPlayer::feed(void* self, Uint8* stream, int len)
{
    // SDL holds the device lock around this call.
    static_cast<SdlSoundPlayer*>(self)->voice_->fill(stream, len);
}

void SdlSoundPlayer::play(const std::uint8_t* image, std::size_t size, bool loop)
{
    if (!ensureOpen())
        return;
    // Decoding happens outside the lock, so the device never waits for it.
    const wave::Voice::Sound* sound = voice_->prepare(image, size);
    SDL_LockAudioDevice(device_);
    voice_->start(sound, loop);
    SDL_UnlockAudioDevice(device_);
}

void SdlSoundPlayer::playOnce(const std::uint8_t* image, std::size_t size) { play(image, size, false); }

void SdlSoundPlayer::playLoop(const std::uint8_t* image, std::size_t size) { play(image, size, true); }

void SdlSoundPlayer::stop(const std::uint8_t* image)
{
    if (shutDown_ || device_ == 0)
        return;
    SDL_LockAudioDevice(device_);
    voice_->stop(image);
    SDL_UnlockAudioDevice(device_);
}

bool SdlSoundPlayer::playing()
{
    if (shutDown_ || device_ == 0)
        return false;
    SDL_LockAudioDevice(device_);
    const bool on = voice_->playing();
    SDL_UnlockAudioDevice(device_);
    return on;
}

void SdlSoundPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (device_ != 0) {
        SDL_PauseAudioDevice(device_, 1);
        SDL_CloseAudioDevice(device_);  // joins the audio thread
        device_ = 0;
    }
    if (subsystemUp_) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemUp_ = false;
    }
    voice_.reset();
}

}  // namespace platform::qt
