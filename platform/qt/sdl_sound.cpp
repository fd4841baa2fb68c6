#include "platform/qt/sdl_sound.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace platform::qt {

namespace {

// How long the player, as it goes, lets the threads that open and close the
// device finish: a worker still opening it, the close of an open one. What a
// stalled sound server holds longer is left behind.
constexpr std::chrono::milliseconds kThreadGrace{800};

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

// SDL's sample formats and the voice's, one for one.
struct SampleName {
    SDL_AudioFormat sdl;
    wave::Format::Sample sample;
    bool bigEndian;
};
constexpr SampleName kSampleNames[] = {
    {AUDIO_U8, wave::Format::Sample::U8, false},      {AUDIO_S8, wave::Format::Sample::S8, false},
    {AUDIO_U16LSB, wave::Format::Sample::U16, false}, {AUDIO_U16MSB, wave::Format::Sample::U16, true},
    {AUDIO_S16LSB, wave::Format::Sample::S16, false}, {AUDIO_S16MSB, wave::Format::Sample::S16, true},
    {AUDIO_S32LSB, wave::Format::Sample::S32, false}, {AUDIO_S32MSB, wave::Format::Sample::S32, true},
    {AUDIO_F32LSB, wave::Format::Sample::F32, false}, {AUDIO_F32MSB, wave::Format::Sample::F32, true},
};

}  // namespace

std::optional<wave::Format> voiceFormat(const SDL_AudioSpec& audio)
{
    if (audio.channels < 1 || audio.channels > 8 || audio.freq <= 0)
        return std::nullopt;
    for (const SampleName& name : kSampleNames) {
        if (name.sdl == audio.format)
            return wave::Format{name.sample, name.bigEndian, audio.channels, audio.freq};
    }
    return std::nullopt;
}

SDL_AudioSpec sdlAudio(const wave::Format& format)
{
    SDL_AudioSpec audio{};
    for (const SampleName& name : kSampleNames) {
        if (name.sample == format.sample && (name.bigEndian == format.bigEndian || format.sampleBytes() == 1))
            audio.format = name.sdl;
    }
    audio.channels = Uint8(std::clamp(format.channels, 0, 255));
    audio.freq = format.rate;
    return audio;
}

// The device and what its worker and the game share. The worker holds it
// too, so it outlives a player that gave up waiting.
struct SdlSoundPlayer::Device {
    enum class State { Opening, Open, Failed, Abandoned };

    std::mutex mutex;  // guards state, workerDone and closed; id and voice are set before Open
    std::condition_variable settled;
    State state = State::Opening;
    bool workerDone = false;
    bool closed = false;  // the close of an open device has finished
    SDL_AudioDeviceID id = 0;
    int periodFrames = 0;  // frames the device pulls at a time
    std::unique_ptr<wave::Voice> voice;
};

SdlSoundPlayer::SdlSoundPlayer() = default;

SdlSoundPlayer::~SdlSoundPlayer()
{
    shutdown();
    // The game has ended by now. A worker still opening the device (or
    // closing what it opened too late) and the close of an open one get a
    // moment, together, to finish, so that what SDL allocated for them is
    // let go. One that a stalled sound server holds is left behind: the
    // program ends without waiting on the server.
    const auto until = std::chrono::steady_clock::now() + kThreadGrace;
    auto finish = [until](SDL_Thread*& thread, const std::shared_ptr<Device>& device, bool Device::*done) {
        if (thread == nullptr)
            return;
        std::unique_lock lock(device->mutex);
        const bool finished = device->settled.wait_until(lock, until, [&] { return (*device).*done; });
        lock.unlock();
        if (finished)
            SDL_WaitThread(thread, nullptr);
        else
            SDL_DetachThread(thread);
        thread = nullptr;
    };
    finish(closer_, worker_, &Device::closed);
    finish(opener_, worker_, &Device::workerDone);
}

void SdlSoundPlayer::open()
{
    if (shutDown_ || device_)
        return;
    // Hints and the environment are set here, on the game's thread, before
    // any thread of SDL's or ours runs.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program handles its own end requests
    nameTheSoundForMixers();
    device_ = std::make_shared<Device>();
    worker_ = device_;
    // An SDL thread, not a std::thread: SDL lets go of its per-thread data
    // (the error message buffer) only for threads of its own.
    auto* share = new std::shared_ptr<Device>(device_);
    opener_ = SDL_CreateThread(&SdlSoundPlayer::opener, "picotam-audio-open", share);
    if (opener_ == nullptr) {
        delete share;
        const std::lock_guard lock(device_->mutex);
        device_->state = Device::State::Failed;
        device_->workerDone = true;
    }
}

int SDLCALL SdlSoundPlayer::opener(void* share)
{
    const std::unique_ptr<std::shared_ptr<Device>> device(static_cast<std::shared_ptr<Device>*>(share));
    openOn(*device);
    const std::lock_guard lock((*device)->mutex);
    (*device)->workerDone = true;
    (*device)->settled.notify_all();
    return 0;
}

void SdlSoundPlayer::openOn(const std::shared_ptr<Device>& device)
{
    using State = Device::State;
    auto settle = [&](State state) {
        const std::lock_guard lock(device->mutex);
        const bool abandoned = device->state == State::Abandoned;
        if (!abandoned)
            device->state = state;
        device->settled.notify_all();
        return !abandoned;
    };
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SDL_ClearError();
        settle(State::Failed);
        return;
    }
    SDL_AudioSpec want = sdlAudio(wave::Format{wave::Format::Sample::S16, wave::kNativeBigEndian, 2, 44100});
    want.samples = kDeviceFrames;
    want.callback = &SdlSoundPlayer::feed;
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // The device's own rate saves SDL a second resampling; format and
    // channels stay ours (SDL converts if the device differs).
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    std::optional<wave::Format> format = id != 0 ? voiceFormat(have) : std::nullopt;
    if (id != 0 && !format) {
        // Something the voice cannot write: SDL converts from ours instead.
        SDL_CloseAudioDevice(id);
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        format = id != 0 ? voiceFormat(have) : std::nullopt;
    }
    if (id == 0 || !format) {
        if (id != 0)
            SDL_CloseAudioDevice(id);
        SDL_ClearError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        settle(State::Failed);
        return;
    }
    // The voice is in place before the device runs and before the game may
    // use it.
    device->voice = std::make_unique<wave::Voice>(*format);
    device->periodFrames = have.samples;
    device->id = id;
    SDL_PauseAudioDevice(id, 0);
    if (!settle(State::Open)) {  // the game ended meanwhile
        SDL_CloseAudioDevice(id);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void SDLCALL SdlSoundPlayer::feed(void* device, Uint8* stream, int len)
{
    // SDL holds the device lock around this call.
    static_cast<Device*>(device)->voice->fill(stream, len);
}

SdlSoundPlayer::Device* SdlSoundPlayer::ready() const
{
    if (shutDown_ || !device_)
        return nullptr;
    const std::lock_guard lock(device_->mutex);
    return device_->state == Device::State::Open ? device_.get() : nullptr;
}

bool SdlSoundPlayer::deviceOpen() const { return ready() != nullptr; }

bool SdlSoundPlayer::waitUntilSettled(std::chrono::milliseconds limit)
{
    if (!device_)
        return shutDown_;
    std::unique_lock lock(device_->mutex);
    return device_->settled.wait_for(lock, limit, [&] { return device_->state != Device::State::Opening; });
}

void SdlSoundPlayer::play(const std::uint8_t* image, std::size_t size, bool loop)
{
    open();
    Device* device = ready();
    if (device == nullptr)
        return;
    // Decoding happens outside the lock, so the device never waits for it.
    const wave::Voice::Sound* sound = device->voice->prepare(image, size);
    SDL_LockAudioDevice(device->id);
    device->voice->start(sound, loop);
    SDL_UnlockAudioDevice(device->id);
}

void SdlSoundPlayer::playOnce(const std::uint8_t* image, std::size_t size) { play(image, size, false); }

void SdlSoundPlayer::playLoop(const std::uint8_t* image, std::size_t size) { play(image, size, true); }

void SdlSoundPlayer::stop(const std::uint8_t* image)
{
    Device* device = ready();
    if (device == nullptr)
        return;
    SDL_LockAudioDevice(device->id);
    device->voice->stop(image);
    SDL_UnlockAudioDevice(device->id);
}

bool SdlSoundPlayer::playing()
{
    Device* device = ready();
    if (device == nullptr)
        return false;
    SDL_LockAudioDevice(device->id);
    const bool on = device->voice->playing();
    SDL_UnlockAudioDevice(device->id);
    return on;
}

void SdlSoundPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!device_)
        return;
    bool open = false;
    {
        const std::lock_guard lock(device_->mutex);
        if (device_->state == Device::State::Opening)
            device_->state = Device::State::Abandoned;  // its worker closes it
        open = device_->state == Device::State::Open;
    }
    if (open) {
        // Whatever plays fades out rather than stopping mid-wave, which pops.
        // The device's lock is held by the audio thread only around a
        // callback, never while it waits on the sound server.
        SDL_LockAudioDevice(device_->id);
        device_->voice->stopAll();
        SDL_UnlockAudioDevice(device_->id);
        // The fade and the close go on a thread of their own: closing joins
        // the audio thread, which a stalled sound server holds for ever.
        auto* share = new std::shared_ptr<Device>(device_);
        closer_ = SDL_CreateThread(&SdlSoundPlayer::closer, "picotam-audio-close", share);
        if (closer_ == nullptr) {
            delete share;
            closeOn(device_);  // no thread to spare: close here
        }
    }
    device_.reset();
}

int SDLCALL SdlSoundPlayer::closer(void* share)
{
    const std::unique_ptr<std::shared_ptr<Device>> device(static_cast<std::shared_ptr<Device>*>(share));
    closeOn(*device);
    return 0;
}

void SdlSoundPlayer::closeOn(const std::shared_ptr<Device>& device)
{
    // The fade goes out with the device's next period or two. The wait is
    // bounded, and skipped when nothing sounds or the device does not run,
    // so a device that stopped pulling cannot hold the close up.
    const SDL_AudioDeviceID id = device->id;
    wave::Voice& voice = *device->voice;
    SDL_LockAudioDevice(id);
    bool sounding = voice.sounding();
    SDL_UnlockAudioDevice(id);
    if (sounding && SDL_GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
        const int rate = voice.output().rate;
        const auto frames = 2 * std::max<int>(device->periodFrames, kDeviceFrames) + 2 * int(voice.rampFrames());
        const auto limit = std::chrono::milliseconds(std::min(100, 10 + frames * 1000 / std::max(rate, 1)));
        const auto until = std::chrono::steady_clock::now() + limit;
        while (sounding && std::chrono::steady_clock::now() < until) {
            SDL_Delay(1);
            SDL_LockAudioDevice(id);
            sounding = voice.sounding();
            SDL_UnlockAudioDevice(id);
        }
    }
    SDL_PauseAudioDevice(id, 1);
    SDL_CloseAudioDevice(id);  // joins the audio thread
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    const std::lock_guard lock(device->mutex);
    device->closed = true;
    device->settled.notify_all();
}

}  // namespace platform::qt
