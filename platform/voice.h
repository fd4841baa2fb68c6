// The one voice that plays the game's sounds: what the real sound player's
// audio callback and the browser's sound output are fed from, and what
// tests drive directly.
//
// Plain C++: no toolkit, no audio device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/wave.h"

namespace platform::wave {

// One voice: at most one sound at a time, played once or looping, already
// converted to the output format.
//
// A sound that ends before its last frame (replaced by the next one, or
// stopped) is not cut mid-wave, which pops: its next few milliseconds fade
// to silence over a short ramp, mixed under whatever plays next, which starts
// at once. Apart from that ramp the player hears one sound at a time.
//
// prepare() decodes and converts an image once and keeps the result for
// later requests of the same (image, size); it never touches what plays, so
// the audio thread may go on filling meanwhile. start(), stop() and fill()
// share the playing state and must not run at the same time (the player
// takes the audio device lock around the first two; the device holds it
// around its callback, which calls fill).
//
// Conversion: samples go through floats; a mono sound goes to every output
// channel, many channels to one are averaged, and others meet side by side
// (left to left, right to right, centre to both). The rate changes through a
// windowed-sinc filter whose cut-off lies below the lower rate's Nyquist
// frequency, so nothing above it folds back or shows as a mirror image; a
// sound of n frames becomes round(n * output rate / its rate) frames.
class Voice {
public:
    struct Sound {
        const std::uint8_t* image = nullptr;
        std::vector<std::uint8_t> bytes;  // output format, whole frames
    };

    // output: what fill() writes. An output without channels or rate (or
    // with more than 8 channels) plays nothing.
    explicit Voice(const Format& output);

    // The sound of image in the output format, or nullptr if it is silent.
    const Sound* prepare(const std::uint8_t* image, std::size_t size);

    // Ends what plays (it fades out over the ramp), then plays sound from its
    // first frame (nullptr: stays silent).
    void start(const Sound* sound, bool loop);
    void playOnce(const std::uint8_t* image, std::size_t size) { start(prepare(image, size), false); }
    void playLoop(const std::uint8_t* image, std::size_t size) { start(prepare(image, size), true); }
    // Ends the sound, fading out, if it came from image; otherwise does nothing.
    void stop(const std::uint8_t* image);
    // Ends whatever plays, fading out (the program closes).
    void stopAll();

    // Writes len bytes of output: the sound as far as it goes (over and over
    // for a loop), silence when nothing plays, and the fading end of the
    // sounds ended last mixed on top (where the two add up to more than 1 dB
    // under full scale, the sum bends toward 0.97 of it instead of clipping).
    void fill(std::uint8_t* out, int len);

    // The sound the game asked for last is still on (a fading end is not).
    bool playing() const { return current_ != nullptr; }
    bool looping() const { return current_ != nullptr && loop_; }
    const std::uint8_t* playingImage() const { return current_ ? current_->image : nullptr; }
    // Something still reaches the output: a sound, or the end of one fading.
    bool sounding() const { return current_ != nullptr || fadeLeft_ > 0; }
    // Frames a sound takes to fade out once it is ended: 5 ms of output, or
    // none for an output that plays nothing.
    std::size_t rampFrames() const { return rampFrames_; }
    const Format& output() const { return output_; }

private:
    std::vector<std::uint8_t> convert(const Pcm& pcm) const;
    // Moves the next rampFrames of what plays, fading, into the fade buffer
    // and ends it.
    void release();
    double sample(const std::uint8_t* at) const;
    void putSample(std::uint8_t* at, double value) const;

    Format output_;
    bool playable_ = false;
    std::uint8_t silence_ = 0;
    std::size_t frameSize_ = 1;
    std::size_t sampleSize_ = 0;
    std::size_t channels_ = 0;
    std::map<std::pair<const std::uint8_t*, std::size_t>, std::unique_ptr<Sound>> cache_;

    const Sound* current_ = nullptr;
    std::size_t offset_ = 0;
    bool loop_ = false;

    // What is left of the sounds ended last, already faded: a ring of
    // rampFrames frames, channels samples each, read from fadeAt_ on.
    std::size_t rampFrames_ = 0;
    std::vector<float> fade_;
    std::size_t fadeAt_ = 0;
    std::size_t fadeLeft_ = 0;
};

}  // namespace platform::wave
