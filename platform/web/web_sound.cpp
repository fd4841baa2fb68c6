#include "platform/web/web_sound.h"

#include <emscripten.h>

#include "platform/web/page.h"
#ifdef PICOTAM_WEB_HOOK
#include "platform/web/test_hook.h"
#endif

namespace platform::web {

namespace {

// How long the page lets the last sound fade before it closes its output:
// the voice's ramp and a buffer or two of the output.
constexpr double kFadeOutMs = 150;

// The player the page's audio callback reads from.
WebSoundPlayer* audioSource = nullptr;

}  // namespace

}  // namespace platform::web

// Called by the page's audio callback: the next mono samples, or nothing
// once the program has let go of its sound.
extern "C" EMSCRIPTEN_KEEPALIVE const float* picotam_fill_audio(int frames)
{
    using platform::web::audioSource;
    return audioSource != nullptr && frames > 0 ? audioSource->fill(frames) : nullptr;
}

// Called by the page's audio callback: whether anything reaches the output
// (a sound, or the fading end of one).
extern "C" EMSCRIPTEN_KEEPALIVE int picotam_audio_sounding()
{
    using platform::web::audioSource;
    return audioSource != nullptr && audioSource->sounding() ? 1 : 0;
}

namespace platform::web {

WebSoundPlayer::~WebSoundPlayer()
{
    shutdown();
    if (audioSource == this)
        audioSource = nullptr;
}

void WebSoundPlayer::open()
{
    if (opened_ || shutDown_)
        return;
    opened_ = true;
    const int rate = page::openAudio();
    if (rate <= 0)
        return;
    voice_ = std::make_unique<wave::Voice>(wave::Format{wave::Format::Sample::F32, wave::kNativeBigEndian, 1, rate});
    audioSource = this;
}

void WebSoundPlayer::playOnce(const std::uint8_t* image, std::size_t size)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().playedOnce(image, size);
#endif
    open();
    if (shutDown_ || !voice_)
        return;
    voice_->playOnce(image, size);
    page::wakeAudio();
}

void WebSoundPlayer::playLoop(const std::uint8_t* image, std::size_t size)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().playedLoop(image, size);
#endif
    open();
    if (shutDown_ || !voice_)
        return;
    voice_->playLoop(image, size);
    page::wakeAudio();
}

void WebSoundPlayer::stop(const std::uint8_t* image)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().stopped(image);
#endif
    if (!shutDown_ && voice_)
        voice_->stop(image);
}

void WebSoundPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!voice_)
        return;
    voice_->stopAll();
    page::closeAudio(kFadeOutMs);
}

const float* WebSoundPlayer::fill(int frames)
{
    buffer_.assign(std::size_t(frames), 0.0f);
    if (voice_)
        voice_->fill(reinterpret_cast<std::uint8_t*>(buffer_.data()), frames * int(sizeof(float)));
    return buffer_.data();
}

}  // namespace platform::web
