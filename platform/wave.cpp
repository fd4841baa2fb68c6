#include "platform/wave.h"

#include <algorithm>
#include <climits>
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

Voice::Voice(const SDL_AudioSpec& output) : output_(output)
{
    const bool unsigned8 = SDL_AUDIO_BITSIZE(output.format) == 8 && !SDL_AUDIO_ISSIGNED(output.format);
    silence_ = unsigned8 ? 0x80 : 0x00;
    frameSize_ = std::max<std::size_t>(1, frameSizeOf(output.format, output.channels));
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

void Voice::start(const Sound* sound, bool loop)
{
    current_ = (sound != nullptr && !sound->bytes.empty()) ? sound : nullptr;
    offset_ = 0;
    loop_ = loop;
}

void Voice::stop(const std::uint8_t* image)
{
    if (current_ != nullptr && current_->image == image) {
        current_ = nullptr;
        offset_ = 0;
    }
}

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
}

}  // namespace platform::wave
