#include "platform/voice.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/wave_convert.h"

namespace platform::wave {

namespace {

// The fade of an ended sound: long enough that the end of a wave standing at
// full scale makes no pop, short enough that nothing sounds late.
constexpr int kRampsPerSecond = 200;  // 5 ms

// A fading sound mixed under the next can add up past full scale, where the
// output would clip. The sum is left alone up to kKnee (1 dB under full
// scale, as high as the game's own sounds go) and above it bends smoothly
// toward kCeiling, which it never reaches: the overlap lasts 5 ms, too short
// to hear the bend, and the slope never steepens, so no step grows.
constexpr double kKnee = 0.891;
constexpr double kCeiling = 0.97;

double underCeiling(double v)
{
    const double a = std::abs(v);
    if (a <= kKnee)
        return v;
    return std::copysign(kKnee + (kCeiling - kKnee) * std::tanh((a - kKnee) / (kCeiling - kKnee)), v);
}

}  // namespace

Voice::Voice(const Format& output) : output_(output)
{
    // 0x80 for unsigned samples (0x8080 is as near as a repeated byte gets
    // to the middle of 16 bits), 0 otherwise.
    silence_ = output.isSigned() ? 0x00 : 0x80;
    frameSize_ = std::max<std::size_t>(1, output.frameBytes());
    playable_ = output.channels > 0 && output.channels <= kMaxChannels && output.rate > 0;
    if (playable_) {
        sampleSize_ = output.sampleBytes();
        channels_ = std::size_t(output.channels);
        rampFrames_ = std::size_t(std::max(1, std::min(output.rate, kMaxRate) / kRampsPerSecond));
        fade_.assign(rampFrames_ * channels_, 0.0f);
    }
}

// A sample of the output format at `at`, in -1..1.
double Voice::sample(const std::uint8_t* at) const { return readSample(at, output_); }

// Writes value (clipped to full scale) at `at` in the output format.
void Voice::putSample(std::uint8_t* at, double value) const { writeSample(at, output_, value); }

std::vector<std::uint8_t> Voice::convert(const Pcm& pcm) const
{
    if (!playable_)
        return {};
    std::vector<std::uint8_t> out = wave::convert(pcm, output_);
    out.shrink_to_fit();
    return out;
}

const Voice::Sound* Voice::prepare(const std::uint8_t* image, std::size_t size)
{
    const auto key = std::make_pair(image, size);
    auto found = cache_.find(key);
    if (found == cache_.end()) {
        auto sound = std::make_unique<Sound>();
        sound->image = image;
        if (std::optional<Pcm> pcm = parse(image, size))
            sound->bytes = convert(*pcm);
        found = cache_.emplace(key, std::move(sound)).first;
    }
    const Sound* sound = found->second.get();
    return sound->bytes.empty() ? nullptr : sound;
}

void Voice::release()
{
    if (current_ == nullptr)
        return;
    // The next rampFrames of the sound, as it would have gone on, under a
    // half cosine from 1 to 0, added to what is left of earlier fades.
    const std::vector<std::uint8_t>& bytes = current_->bytes;
    std::size_t at = offset_;
    for (std::size_t k = 0; k < rampFrames_; ++k) {
        if (at >= bytes.size()) {
            if (!loop_)
                break;
            at = 0;
        }
        const double gain = 0.5 * (1 + std::cos(std::numbers::pi * double(k + 1) / double(rampFrames_ + 1)));
        float* into = fade_.data() + (fadeAt_ + k) % rampFrames_ * channels_;
        for (std::size_t c = 0; c < channels_; ++c)
            into[c] += float(gain * sample(bytes.data() + at + c * sampleSize_));
        at += frameSize_;
    }
    fadeLeft_ = rampFrames_;
    current_ = nullptr;
    offset_ = 0;
}

void Voice::start(const Sound* sound, bool loop)
{
    release();
    current_ = (sound != nullptr && !sound->bytes.empty()) ? sound : nullptr;
    offset_ = 0;
    loop_ = loop;
}

void Voice::stop(const std::uint8_t* image)
{
    if (current_ != nullptr && current_->image == image)
        release();
}

void Voice::stopAll() { release(); }

void Voice::fill(std::uint8_t* out, int len)
{
    if (out == nullptr || len <= 0)
        return;
    const std::size_t want = std::size_t(len);
    std::size_t done = 0;
    while (done < want && current_ != nullptr) {
        const std::vector<std::uint8_t>& bytes = current_->bytes;
        const std::size_t n = std::min(bytes.size() - offset_, want - done);
        std::memcpy(out + done, bytes.data() + offset_, n);
        done += n;
        offset_ += n;
        if (offset_ >= bytes.size()) {
            offset_ = 0;
            if (!loop_)
                current_ = nullptr;
        }
    }
    std::memset(out + done, silence_, want - done);

    // The fading end of what was ended last, on top.
    const std::size_t frames = std::min(fadeLeft_, want / frameSize_);
    for (std::size_t f = 0; f < frames; ++f) {
        float* from = fade_.data() + fadeAt_ * channels_;
        std::uint8_t* to = out + f * frameSize_;
        for (std::size_t c = 0; c < channels_; ++c, to += sampleSize_) {
            putSample(to, underCeiling(sample(to) + double(from[c])));
            from[c] = 0;
        }
        fadeAt_ = (fadeAt_ + 1) % rampFrames_;
    }
    fadeLeft_ -= frames;
}

}  // namespace platform::wave
