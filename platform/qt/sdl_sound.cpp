#include "platform/qt/sdl_sound.h"

#include <QByteArray>
#include <QtGlobal>

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/qt/sdl_library.h"
#include "platform/voice.h"

namespace platform::qt {

namespace {

// How long the player, as it goes, lets its thread finish: opening the device,
// or closing an open one. What a stalled sound server holds longer is left
// behind.
constexpr std::chrono::milliseconds kThreadGrace{800};

// Small enough that a sound starts at once after its request.
constexpr Uint16 kDeviceFrames = 512;

// A sound played once that waited longer than this for the device is out of
// step with the board: it is dropped.
constexpr std::chrono::milliseconds kStaleRequest{1000};

using Clock = std::chrono::steady_clock;

// A moment on the steady clock as one number, for what the audio callback
// shares without a lock.
std::int64_t ticks(Clock::time_point at = Clock::now())
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(at.time_since_epoch()).count();
}

// The role the game's stream has in a mixer unless the user names another.
constexpr const char* kStreamRole = "game";

// How a desktop mixer (pavucontrol, `pactl list sink-inputs`; PipeWire's
// through pipewire-pulse) shows the game's sound: the application, its one
// stream and what that stream is for. Must run before the audio subsystem
// starts, which is when SDL's PulseAudio driver names its client.
//
// Every name is set at SDL's lowest priority: whatever the user put in the
// environment wins (SDL_AUDIO_DEVICE_APP_NAME, SDL_AUDIO_DEVICE_STREAM_NAME,
// SDL_AUDIO_DEVICE_STREAM_ROLE, and SDL_APP_NAME, which SDL uses for the
// application when the audio one is unset).
void nameTheSoundForMixers(const SdlLibrary& sdl)
{
    const char* const appName = sdl.GetHint(SDL_HINT_APP_NAME);
    if (appName == nullptr || *appName == '\0')
        sdl.SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_APP_NAME, "ピコタム", SDL_HINT_DEFAULT);
    sdl.SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "効果音", SDL_HINT_DEFAULT);
    sdl.SetHintWithPriority(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, kStreamRole, SDL_HINT_DEFAULT);
}

// SDL 2.26's PulseAudio driver passes no role to the server (only its
// PipeWire driver reads the hint). The PulseAudio client library takes
// properties of the whole client from the environment, and the server hands
// them on to the client's streams: the role goes that way (the user's
// SDL_AUDIO_DEVICE_STREAM_ROLE, else the game's), unless the user already
// gives one there. Through qputenv, on the game's thread, whose lock Qt's own
// readers of the environment take too, before the audio thread runs.
void passTheRoleToPulseAudio()
{
    QByteArray role = qgetenv(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE);
    if (role.isEmpty())
        role = kStreamRole;
    if (!qEnvironmentVariableIsSet("PULSE_PROP_media.role") && !qgetenv("PULSE_PROP").contains("media.role"))
        qputenv("PULSE_PROP_media.role", role);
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

// The device and what the player's thread, the audio callback and the game
// share. The thread holds it too, so it outlives a player that gave up
// waiting.
struct SdlSoundPlayer::Device {
    // Opening -> Open -> Closing -> Closed -> Opening ...; Failed for good
    // when the first opening fails.
    enum class State { Opening, Open, Closing, Closed, Failed };
    struct Request {
        const std::uint8_t* image;
        std::size_t size;
        bool loop;
        Clock::time_point at;
    };

    explicit Device(std::chrono::milliseconds idle) : idleAfter(idle) { }
    const std::chrono::milliseconds idleAfter;

    // Guards what follows up to the atomics. The game reaches the voice and
    // the SDL device only while the state is Open, holding this lock: the
    // thread leaves Open under it before it closes the device. The audio
    // callback never takes it (the game takes the device lock inside it).
    std::mutex mutex;
    std::condition_variable changed;  // state, ending, pending or threadDone changed
    State state = State::Opening;
    bool everOpened = false;
    bool ending = false;  // shut down: close what is open, then end
    bool threadDone = false;
    std::optional<Request> pending;   // asked for while the device was not open
    const SdlLibrary* sdl = nullptr;  // set by the thread before it opens the device
    SDL_AudioDeviceID id = 0;
    Uint8 silence = 0;
    int periodFrames = 0;  // frames the device pulls at a time
    std::unique_ptr<wave::Voice> voice;

    // What the audio callback writes (ticks; 0 and -1 for none).
    std::atomic<std::int64_t> lastSounding{0};
    std::atomic<std::int64_t> requestedAt{0};  // the last request, until it is heard
    std::atomic<std::int64_t> startDelay{-1};  // nanoseconds from the request to its sound

    // Marks a new request, before its sound can reach the callback.
    void request()
    {
        startDelay.store(-1);
        requestedAt.store(ticks());
    }
};

SdlSoundPlayer::SdlSoundPlayer(std::chrono::milliseconds idleAfter) : idleAfter_(idleAfter) { }

SdlSoundPlayer::~SdlSoundPlayer()
{
    shutdown();
    // The game has ended by now. The player's thread gets a moment to close
    // the device and let go of what SDL allocated for it. One that a stalled
    // sound server holds is left behind: the program ends without waiting
    // on the server.
    if (!worker_.joinable())
        return;
    std::unique_lock lock(device_->mutex);
    const bool finished = device_->changed.wait_for(lock, kThreadGrace, [&] { return device_->threadDone; });
    lock.unlock();
    if (finished)
        worker_.join();
    else
        worker_.detach();
}

void SdlSoundPlayer::open()
{
    if (shutDown_ || device_)
        return;
    passTheRoleToPulseAudio();
    device_ = std::make_shared<Device>(idleAfter_);
    try {
        worker_ = std::thread([device = device_] {
            ::pthread_setname_np(::pthread_self(), "picotam-audio");
            run(*device);
            const std::lock_guard lock(device->mutex);
            device->threadDone = true;
            device->changed.notify_all();
        });
    } catch (const std::system_error&) {  // no thread to be had: silent
        const std::lock_guard lock(device_->mutex);
        device_->state = Device::State::Failed;
        device_->threadDone = true;
    }
}

void SdlSoundPlayer::run(Device& d)
{
    using State = Device::State;
    std::unique_lock lock(d.mutex, std::defer_lock);
    auto become = [&](State state) {  // with the lock held
        d.state = state;
        d.changed.notify_all();
    };
    // The library is loaded here, off the game's thread, the first time.
    const SdlLibrary* sdl = sdlLibrary();
    bool audio = false;
    if (sdl != nullptr) {
        sdl->SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // the program handles its own end requests
        nameTheSoundForMixers(*sdl);
        audio = sdl->InitSubSystem(SDL_INIT_AUDIO) == 0;
        if (!audio) {
            sdl->ClearError();
            sdl->TLSCleanup();
        }
    }
    lock.lock();
    d.sdl = sdl;
    if (!audio) {
        become(State::Failed);
        return;
    }
    while (!d.ending) {
        lock.unlock();
        const bool opened = openDevice(d);  // paused, its voice in place
        lock.lock();
        if (opened && d.ending) {
            lock.unlock();
            closeDevice(d, false);
            lock.lock();
            break;
        }
        if (!opened && !d.everOpened) {
            d.pending.reset();
            become(State::Failed);
            break;
        }
        if (opened) {
            d.everOpened = true;
            startPending(d);
            d.lastSounding.store(ticks());
            become(State::Open);
            d.sdl->PauseAudioDevice(d.id, 0);
            // Open until the end, or until nothing has sounded for idleAfter.
            while (!d.ending) {
                const Clock::time_point quietUntil =
                    Clock::time_point(std::chrono::nanoseconds(d.lastSounding.load())) + d.idleAfter;
                if (Clock::now() < quietUntil) {
                    d.changed.wait_until(lock, quietUntil);
                    continue;
                }
                // The callback marks what it plays; a sound just asked for,
                // or a device that stopped pulling, shows here.
                d.sdl->LockAudioDevice(d.id);
                const bool sounding = d.voice->sounding();
                d.sdl->UnlockAudioDevice(d.id);
                if (!sounding)
                    break;
                d.lastSounding.store(ticks());
            }
            const bool fade = d.ending;
            become(State::Closing);
            lock.unlock();
            closeDevice(d, fade);
            lock.lock();
        } else {
            d.pending.reset();  // a device that went away: the next sound tries again
        }
        if (d.ending)
            break;
        become(State::Closed);
        d.changed.wait(lock, [&] { return d.ending || d.pending; });
        if (!d.ending)
            become(State::Opening);
    }
    if (d.state != State::Failed)
        become(State::Closed);
    lock.unlock();
    d.sdl->QuitSubSystem(SDL_INIT_AUDIO);
    d.sdl->TLSCleanup();  // this thread is not one of the library's own
}

bool SdlSoundPlayer::openDevice(Device& d)
{
    SDL_AudioSpec want = sdlAudio(wave::Format{wave::Format::Sample::S16, wave::kNativeBigEndian, 2, 44100});
    want.samples = kDeviceFrames;
    want.callback = &SdlSoundPlayer::feed;
    want.userdata = &d;
    SDL_AudioSpec have{};
    // The device's own rate saves SDL a second resampling; format and
    // channels stay ours (SDL converts if the device differs).
    SDL_AudioDeviceID id = d.sdl->OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    std::optional<wave::Format> format = id != 0 ? voiceFormat(have) : std::nullopt;
    if (id != 0 && !format) {
        // Something the voice cannot write: SDL converts from ours instead.
        d.sdl->CloseAudioDevice(id);
        id = d.sdl->OpenAudioDevice(nullptr, 0, &want, &have, 0);
        format = id != 0 ? voiceFormat(have) : std::nullopt;
    }
    if (id == 0 || !format) {
        if (id != 0)
            d.sdl->CloseAudioDevice(id);
        d.sdl->ClearError();
        return false;
    }
    // The voice is in place before the device runs and before the game may
    // use it. A reopened device of the same format keeps the voice and the
    // sounds it has converted.
    if (!d.voice || !(d.voice->output() == *format))
        d.voice = std::make_unique<wave::Voice>(*format);
    d.periodFrames = have.samples;
    d.silence = have.silence;
    d.id = id;
    return true;
}

void SdlSoundPlayer::startPending(Device& d)
{
    if (!d.pending)
        return;
    const Device::Request request = *d.pending;
    d.pending.reset();
    if (!request.loop && Clock::now() - request.at > kStaleRequest)
        return;
    const wave::Voice::Sound* sound = d.voice->prepare(request.image, request.size);
    d.sdl->LockAudioDevice(d.id);
    d.voice->start(sound, request.loop);
    d.sdl->UnlockAudioDevice(d.id);
}

void SdlSoundPlayer::closeDevice(Device& d, bool fade)
{
    // At the end, the fade goes out with the device's next period or two.
    // The wait is bounded, and skipped when nothing sounds or the device
    // does not run, so a device that stopped pulling cannot hold the close up.
    const SDL_AudioDeviceID id = d.id;
    wave::Voice& voice = *d.voice;
    d.sdl->LockAudioDevice(id);
    bool sounding = fade && voice.sounding();
    d.sdl->UnlockAudioDevice(id);
    if (sounding && d.sdl->GetAudioDeviceStatus(id) == SDL_AUDIO_PLAYING) {
        const int rate = voice.output().rate;
        const auto frames = 2 * std::max<int>(d.periodFrames, kDeviceFrames) + 2 * int(voice.rampFrames());
        const auto limit = std::chrono::milliseconds(std::min(100, 10 + frames * 1000 / std::max(rate, 1)));
        const auto until = Clock::now() + limit;
        while (sounding && Clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            d.sdl->LockAudioDevice(id);
            sounding = voice.sounding();
            d.sdl->UnlockAudioDevice(id);
        }
    }
    d.sdl->PauseAudioDevice(id, 1);
    d.sdl->CloseAudioDevice(id);  // joins the audio thread
}

void SDLCALL SdlSoundPlayer::feed(void* device, Uint8* stream, int len)
{
    // SDL holds the device lock around this call.
    Device& d = *static_cast<Device*>(device);
    const bool before = d.voice->sounding();
    d.voice->fill(stream, len);
    if (!before && !d.voice->sounding())
        return;
    const std::int64_t now = ticks();
    d.lastSounding.store(now, std::memory_order_relaxed);
    const std::int64_t asked = d.requestedAt.load();
    if (asked != 0 && std::any_of(stream, stream + len, [&](Uint8 b) { return b != d.silence; })) {
        d.startDelay.store(now - asked);
        d.requestedAt.store(0);
    }
}

bool SdlSoundPlayer::deviceOpen() const
{
    if (shutDown_ || !device_)
        return false;
    const std::lock_guard lock(device_->mutex);
    return device_->state == Device::State::Open;
}

bool SdlSoundPlayer::waitUntilSettled(std::chrono::milliseconds limit)
{
    if (!device_)
        return shutDown_;
    std::unique_lock lock(device_->mutex);
    return device_->changed.wait_for(lock, limit, [&] { return device_->state != Device::State::Opening; });
}

bool SdlSoundPlayer::waitUntilIdle(std::chrono::milliseconds limit)
{
    if (!device_)
        return false;
    std::unique_lock lock(device_->mutex);
    return device_->changed.wait_for(lock, limit, [&] { return device_->state == Device::State::Closed; });
}

std::optional<std::chrono::microseconds> SdlSoundPlayer::lastStartDelay() const
{
    if (!device_)
        return std::nullopt;
    const std::int64_t delay = device_->startDelay.load();
    if (delay < 0)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::nanoseconds(delay));
}

std::optional<std::chrono::microseconds> SdlSoundPlayer::waitForStartDelay(std::chrono::milliseconds limit) const
{
    // The callback cannot wake a waiter (it never takes the player's lock):
    // polled. The delay is the callback's own reading, not the poll's.
    const auto end = Clock::now() + limit;
    while (!lastStartDelay() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return lastStartDelay();
}

void SdlSoundPlayer::play(const std::uint8_t* image, std::size_t size, bool loop)
{
    open();
    if (shutDown_ || !device_)
        return;
    Device& d = *device_;
    const std::lock_guard lock(d.mutex);
    switch (d.state) {
    case Device::State::Failed: return;
    case Device::State::Open: {
        // Decoding happens outside the device lock, so the device never
        // waits for it.
        const wave::Voice::Sound* sound = d.voice->prepare(image, size);
        d.sdl->LockAudioDevice(d.id);
        d.request();
        d.voice->start(sound, loop);
        d.sdl->UnlockAudioDevice(d.id);
        return;
    }
    default:
        d.request();
        d.pending = Device::Request{image, size, loop, Clock::now()};
        d.changed.notify_all();
    }
}

void SdlSoundPlayer::playOnce(const std::uint8_t* image, std::size_t size) { play(image, size, false); }

void SdlSoundPlayer::playLoop(const std::uint8_t* image, std::size_t size) { play(image, size, true); }

void SdlSoundPlayer::stop(const std::uint8_t* image)
{
    if (shutDown_ || !device_)
        return;
    Device& d = *device_;
    const std::lock_guard lock(d.mutex);
    if (d.pending && d.pending->image == image)
        d.pending.reset();
    if (d.state != Device::State::Open)
        return;
    d.sdl->LockAudioDevice(d.id);
    d.voice->stop(image);
    d.sdl->UnlockAudioDevice(d.id);
}

bool SdlSoundPlayer::playing()
{
    if (shutDown_ || !device_)
        return false;
    Device& d = *device_;
    const std::lock_guard lock(d.mutex);
    if (d.pending)
        return true;
    if (d.state != Device::State::Open)
        return false;
    d.sdl->LockAudioDevice(d.id);
    const bool on = d.voice->playing();
    d.sdl->UnlockAudioDevice(d.id);
    return on;
}

void SdlSoundPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!device_)
        return;
    Device& d = *device_;
    const std::lock_guard lock(d.mutex);
    d.ending = true;
    d.pending.reset();
    if (d.state == Device::State::Open) {
        // Whatever plays fades out rather than stopping mid-wave, which pops;
        // the player's thread closes the device once it has.
        d.sdl->LockAudioDevice(d.id);
        d.voice->stopAll();
        d.sdl->UnlockAudioDevice(d.id);
    }
    d.changed.notify_all();
}

}  // namespace platform::qt
