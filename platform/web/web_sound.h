// The browser backend's sound: the game's one voice into the page's audio
// output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/platform.h"
#include "platform/voice.h"

namespace platform::web {

// One voice, mixed by platform::wave::Voice into the page's audio output
// (mono floats at the output's rate). The page names its rate at start-up,
// makes the output itself later and lets it run from the player's first
// press or key on (a browser plays nothing before); a page without audio,
// or one that refuses it, stays silent without any message from here. After a second of silence the output rests
// (a running output costs the machine some per cent of a core even when it
// only plays silence); each sound started wakes it.
class WebSoundPlayer final : public SoundPlayer {
public:
    WebSoundPlayer() = default;
    ~WebSoundPlayer() override;
    WebSoundPlayer(const WebSoundPlayer&) = delete;
    WebSoundPlayer& operator=(const WebSoundPlayer&) = delete;

    // Asks the page for its output, if nothing has yet.
    void open();
    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    // What plays fades out; then the page closes its output.
    void shutdown() override;

    // The next `frames` samples of output, for the page's audio callback.
    const float* fill(int frames);
    // Anything reaches the output: a sound, or the fading end of one.
    bool sounding() const { return voice_ && voice_->sounding(); }

private:
    std::unique_ptr<wave::Voice> voice_;
    std::vector<float> buffer_;
    bool opened_ = false;
    bool shutDown_ = false;
};

}  // namespace platform::web
