#include "platform/wave.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

namespace platform::wave {

namespace {

std::size_t frameSizeOf(SDL_AudioFormat format, int channels)
{
    if (channels <= 0)
        return 0;
    return std::size_t(SDL_AUDIO_BITSIZE(format) / 8) * std::size_t(channels);
}

// A sound file cut at the end of its region still plays as far as it goes:
// decode up to the last whole frame, and let the end of the region (not the
// sizes in the headers) bound the search for chunks. Environment variables
// of the same names still win.
void setLoaderHints()
{
    static std::once_flag once;
    std::call_once(once, [] {
        SDL_SetHint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
        SDL_SetHint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "ignore");
        SDL_SetHint(SDL_HINT_WAVE_FACT_CHUNK, "ignore");
    });
}

// Rates outside these play as silence: a rate of a few hertz would stretch
// a region of a few kilobytes into a gigabyte of output.
constexpr int kMinRate = 4000;
constexpr int kMaxRate = 384000;

std::uint32_t le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

void putLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = std::uint8_t(v >> (8 * i));
}

// SDL's loader allocates as many bytes as a chunk header claims before it
// reads the chunk (up to 4 GiB for a broken data chunk). In a copy of the
// image, every chunk that claims more than the region holds is cut to what
// is there, so nothing SDL allocates for a chunk outgrows the region.
std::vector<std::uint8_t> boundedCopy(const std::uint8_t* image, std::size_t size)
{
    std::vector<std::uint8_t> copy(image, image + size);
    std::size_t at = 0;
    if (size >= 12 && std::memcmp(copy.data(), "RIFF", 4) == 0) {
        putLe32(copy.data() + 4, std::uint32_t(std::min<std::uint64_t>(le32(copy.data() + 4), size - 8)));
        at = 12;
    } else if (size >= 4 && std::memcmp(copy.data(), "WAVE", 4) == 0) {
        at = 4;  // SDL also reads a wave that lacks its RIFF header
    } else {
        return copy;
    }
    while (size - at >= 8) {
        std::uint64_t length = le32(copy.data() + at + 4);
        const std::size_t room = size - (at + 8);
        if (length > room) {
            length = room;
            putLe32(copy.data() + at + 4, std::uint32_t(length));
        }
        at += 8 + std::size_t(length) + std::size_t(length & 1u);
        if (at >= size)
            break;
    }
    return copy;
}

}  // namespace

std::size_t Pcm::frameSize() const { return frameSizeOf(format.format, format.channels); }

std::optional<Pcm> parse(const std::uint8_t* image, std::size_t size)
{
    if (image == nullptr || size == 0)
        return std::nullopt;
    setLoaderHints();

    const std::vector<std::uint8_t> bounded = boundedCopy(image, std::min<std::size_t>(size, INT_MAX));
    SDL_RWops* rw = SDL_RWFromConstMem(bounded.data(), int(bounded.size()));
    if (rw == nullptr)
        return std::nullopt;
    SDL_AudioSpec decoded{};
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (SDL_LoadWAV_RW(rw, 1, &decoded, &buffer, &length) == nullptr) {
        SDL_ClearError();  // no wave here: silence, not an error
        return std::nullopt;
    }

    Pcm pcm;
    pcm.format = decoded;
    const std::size_t frame = pcm.frameSize();
    if (frame == 0 || decoded.freq < kMinRate || decoded.freq > kMaxRate) {
        SDL_FreeWAV(buffer);
        return std::nullopt;
    }
    const std::size_t whole = std::size_t(length) / frame * frame;
    pcm.bytes.assign(buffer, buffer + whole);
    SDL_FreeWAV(buffer);
    return pcm;
}

namespace {

// The fade of an ended sound: long enough that the end of a wave standing at
// full scale makes no pop, short enough that nothing sounds late.
constexpr int kRampsPerSecond = 200;  // 5 ms

}  // namespace

Voice::Voice(const SDL_AudioSpec& output) : output_(output)
{
    // As SDL has it: 0x80 for unsigned samples (0x8080 is as near as a
    // repeated byte gets to the middle of 16 bits), 0 otherwise.
    silence_ = SDL_AUDIO_ISSIGNED(output.format) ? 0x00 : 0x80;
    frameSize_ = std::max<std::size_t>(1, frameSizeOf(output.format, output.channels));

    // Fading needs samples the voice can read and write: 8-, 16- or 32-bit
    // integers, or 32-bit floats. Anything else is cut as it stands.
    const int bits = SDL_AUDIO_BITSIZE(output.format);
    const bool mixable = SDL_AUDIO_ISFLOAT(output.format) ? bits == 32 : (bits == 8 || bits == 16 || bits == 32);
    if (mixable && output.channels > 0 && output.freq > 0) {
        sampleSize_ = std::size_t(bits / 8);
        channels_ = output.channels;
        rampFrames_ = std::size_t(std::max(1, std::min(output.freq, kMaxRate) / kRampsPerSecond));
        fade_.assign(rampFrames_ * channels_, 0.0f);
    }
}

// A sample of the output format at `at`, in -1..1.
double Voice::sample(const std::uint8_t* at) const
{
    const bool big = SDL_AUDIO_ISBIGENDIAN(output_.format);
    std::uint32_t raw = 0;
    for (std::size_t b = 0; b < sampleSize_; ++b)
        raw |= std::uint32_t(at[b]) << (8 * (big ? sampleSize_ - 1 - b : b));
    if (SDL_AUDIO_ISFLOAT(output_.format)) {
        float f;
        std::memcpy(&f, &raw, sizeof f);
        return std::isfinite(f) ? std::clamp(double(f), -1.0, 1.0) : 0.0;
    }
    const int bits = int(8 * sampleSize_);
    const double half = std::ldexp(1.0, bits - 1);
    if (!SDL_AUDIO_ISSIGNED(output_.format))
        return (double(raw) - half) / half;
    std::int64_t v = raw;
    if (v >= std::int64_t(half))
        v -= std::int64_t(2 * half);
    return double(v) / half;
}

// Writes value (clipped to full scale) at `at` in the output format.
void Voice::putSample(std::uint8_t* at, double value) const
{
    value = std::clamp(value, -1.0, 1.0);
    std::uint32_t raw;
    if (SDL_AUDIO_ISFLOAT(output_.format)) {
        const float f = float(value);
        std::memcpy(&raw, &f, sizeof raw);
    } else {
        const double half = std::ldexp(1.0, int(8 * sampleSize_) - 1);
        std::int64_t q =
            std::clamp<std::int64_t>(std::llround(value * half), -std::int64_t(half), std::int64_t(half) - 1);
        if (!SDL_AUDIO_ISSIGNED(output_.format))
            q += std::int64_t(half);
        raw = std::uint32_t(q);
    }
    const bool big = SDL_AUDIO_ISBIGENDIAN(output_.format);
    for (std::size_t b = 0; b < sampleSize_; ++b)
        at[b] = std::uint8_t(raw >> (8 * (big ? sampleSize_ - 1 - b : b)));
}

std::vector<std::uint8_t> Voice::convert(const Pcm& pcm) const
{
    if (pcm.bytes.empty())
        return {};
    const SDL_AudioSpec& in = pcm.format;
    if (in.format == output_.format && in.channels == output_.channels && in.freq == output_.freq)
        return pcm.bytes;

    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, in.format, in.channels, in.freq, output_.format, output_.channels, output_.freq) < 0) {
        SDL_ClearError();
        return {};
    }
    const std::size_t length = pcm.bytes.size();
    if (length > std::size_t(INT_MAX / std::max(1, cvt.len_mult)))
        return {};
    std::vector<std::uint8_t> out(length * std::size_t(std::max(1, cvt.len_mult)));
    std::memcpy(out.data(), pcm.bytes.data(), length);
    cvt.buf = out.data();
    cvt.len = int(length);
    if (SDL_ConvertAudio(&cvt) < 0) {
        SDL_ClearError();
        return {};
    }
    out.resize(std::size_t(std::max(0, cvt.len_cvt)) / frameSize_ * frameSize_);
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
        const double gain = 0.5 * (1 + std::cos(M_PI * double(k + 1) / double(rampFrames_ + 1)));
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
            putSample(to, sample(to) + double(from[c]));
            from[c] = 0;
        }
        fadeAt_ = (fadeAt_ + 1) % rampFrames_;
    }
    fadeLeft_ -= frames;
}

}  // namespace platform::wave
