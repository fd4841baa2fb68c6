/*
 * Turns a WAVE image in memory into interleaved samples that a voice can mix. parse() walks the
 * chunks, readFormat() checks the fmt chunk and fills an Encoding, and decode() copies or expands
 * the body of the data chunk by it. The fmt chunk has to come before the data chunk, because
 * decoding starts as soon as data is met. The decoders divide and subtract unsigned sizes without
 * checks of their own, relying on the channel and block limits that readFormat() enforces.
 */
#include "platform/wave.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/wave_convert.h"

namespace platform::wave {

std::size_t Format::sampleBytes() const
{
    switch (sample) {
    case Sample::U8:
    case Sample::S8: return 1;
    case Sample::U16:
    case Sample::S16: return 2;
    case Sample::S32:
    case Sample::F32: return 4;
    }
    return 0;
}

// A channel count of zero or less gives 0; a negative count turned into size_t would be a huge
// number.
std::size_t Format::frameBytes() const { return channels <= 0 ? 0 : sampleBytes() * std::size_t(channels); }

namespace {

// Format tags of the fmt chunk.
constexpr unsigned kPcm = 0x0001;
constexpr unsigned kMsAdpcm = 0x0002;
constexpr unsigned kFloat = 0x0003;
constexpr unsigned kALaw = 0x0006;
constexpr unsigned kMuLaw = 0x0007;
constexpr unsigned kImaAdpcm = 0x0011;
constexpr unsigned kExtensible = 0xfffe;

// Bytes of a chunk, read in the file's byte order; what lies outside reads
// as zero.
struct Bytes {
    std::span<const std::uint8_t> span;
    bool big = false;

    // Collects n bytes, at most 4, from the most significant down: the bytes 34 12 read as 0x1234
    // in a little-endian file and 0x3412 in a big-endian one.
    std::uint32_t u(std::size_t at, std::size_t n) const
    {
        std::uint32_t v = 0;
        for (std::size_t b = 0; b < n; ++b) {
            const std::size_t i = at + (big ? b : n - 1 - b);
            v = v << 8 | (i < span.size() ? span[i] : 0u);
        }
        return v;
    }
    unsigned u16(std::size_t at) const { return u(at, 2); }
    std::uint32_t u32(std::size_t at) const { return u(at, 4); }
    // The narrowing to 16 bits brings the sign back: 0xffff becomes -1.
    int s16(std::size_t at) const { return std::int16_t(u16(at)); }
};

// What the fmt chunk says, as far as decoding goes.
struct Encoding {
    unsigned tag = 0;  // the subformat's, for WAVE_FORMAT_EXTENSIBLE
    int channels = 0;
    int rate = 0;
    std::size_t blockAlign = 0;
    unsigned bits = 0;
    bool extensible = false;
    bool big = false;
    // Microsoft ADPCM: the predictors' coefficient pairs.
    std::vector<std::array<int, 2>> coefficients;
    std::size_t samplesPerBlock = 0;  // ADPCM, 0 when the file gives none
};

// The GUID of a WAVE_FORMAT_EXTENSIBLE subformat after its first 4 bytes
// (which hold the format tag): the same for every standard encoding.
constexpr std::uint8_t kSubformatTail[12] = {0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};

// The seven pairs every Microsoft ADPCM encoder starts its table with.
constexpr std::array<std::array<int, 2>, 7> kMsCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

std::optional<Encoding> readFormat(const Bytes& fmt)
{
    if (fmt.span.size() < 16)
        return std::nullopt;
    Encoding e;
    e.big = fmt.big;
    e.tag = fmt.u16(0);
    e.channels = int(fmt.u16(2));
    // Capped before the conversion to int, so a rate of 2^31 or more cannot turn negative ahead of
    // the range check.
    e.rate = int(std::min<std::uint32_t>(fmt.u32(4), 1u << 30));
    e.blockAlign = fmt.u16(12);
    e.bits = fmt.u16(14);
    if (e.channels < 1 || e.channels > kMaxChannels || e.rate < kMinRate || e.rate > kMaxRate)
        return std::nullopt;
    const bool extended = fmt.span.size() >= 18;
    // The extension size the file states, cut to what the chunk holds after its first 18 bytes.
    // The reads beyond offset 18 are decided by this number; a plain 16-byte chunk gets 0.
    const unsigned extra = extended ? std::min<unsigned>(fmt.u16(16), unsigned(fmt.span.size() - 18)) : 0;
    if (e.tag == kExtensible) {
        // An extension of 22 bytes ends at offset 40, just where the 12-byte comparison from
        // offset 28 ends, so this size test must come first.
        if (extra < 22 || std::memcmp(fmt.span.data() + 28, kSubformatTail, sizeof kSubformatTail) != 0 ||
            (fmt.u32(24) >> 16) != 0)
            return std::nullopt;
        e.tag = fmt.u32(24);
        e.extensible = true;
    }
    switch (e.tag) {
    case kPcm:
        if (e.bits < 1 || e.bits > 32)
            return std::nullopt;
        break;
    case kFloat:
        if (e.bits != 32 && e.bits != 64)
            return std::nullopt;
        break;
    case kALaw:
    case kMuLaw:
        if (e.bits != 8)
            return std::nullopt;
        break;
    case kImaAdpcm:
        // A block holds at least its header of 4 bytes a channel. Without this, the subtraction in
        // decodeIma() would wrap, and a block size of 0 would keep its loop on the same spot
        // forever.
        if (e.bits != 4 || e.blockAlign < 4 * std::size_t(e.channels))
            return std::nullopt;
        if (!e.extensible && extra >= 2)
            e.samplesPerBlock = fmt.u16(18);
        break;
    case kMsAdpcm:
        // The same rule as for IMA, with a header of 7 bytes a channel.
        if (e.bits != 4 || e.blockAlign < 7 * std::size_t(e.channels))
            return std::nullopt;
        if (!e.extensible && extra >= 4) {
            e.samplesPerBlock = fmt.u16(18);
            // Pairs take 4 bytes each after the two 2-byte fields, so an extension of 32 bytes has
            // room for (32 - 4) / 4 = 7. A larger count in the file is cut to that, or the missing
            // pairs would read as zeros.
            const std::size_t count = std::min<std::size_t>(fmt.u16(20), (extra - 4) / 4);
            for (std::size_t i = 0; i < count; ++i)
                e.coefficients.push_back({fmt.s16(22 + 4 * i), fmt.s16(24 + 4 * i)});
        }
        if (e.coefficients.empty())
            e.coefficients.assign(kMsCoefficients.begin(), kMsCoefficients.end());
        break;
    default: return std::nullopt;
    }
    return e;
}

void putLe16(std::vector<std::uint8_t>& out, int v)
{
    // Low byte first, keeping 16 bits: -2 is stored as fe ff.
    out.push_back(std::uint8_t(v));
    out.push_back(std::uint8_t(unsigned(v) >> 8));
}

void putLe32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// G.711: an 8-bit A-law or µ-law code to a 16-bit sample.
int aLaw(std::uint8_t code)
{
    // The XOR undoes the inversion of every other bit in stored codes. Exponent 0 is a linear
    // segment; the others add a leading one (0x100) and double with each step, and the 8 puts the
    // value mid-interval. Code 0xd5 becomes 0x80, which is +8; code 0xaa becomes 0xff, which is
    // (240 + 264) << 6 = 32256.
    const unsigned a = code ^ 0x55u;
    const unsigned exponent = (a >> 4) & 7, mantissa = a & 15;
    const int magnitude = exponent == 0 ? int(mantissa << 4) + 8 : int((mantissa << 4) + 0x108) << (exponent - 1);
    return (a & 0x80) ? magnitude : -magnitude;
}

int muLaw(std::uint8_t code)
{
    // Codes are stored with all bits inverted. The bias 0x84 is added before the shift and taken
    // off after it, so the segments join up: code 0xff gives 132 - 132 = 0, and code 0x00 gives
    // -((252 << 7) - 132) = -32124.
    const unsigned u = ~unsigned(code) & 0xff;
    const unsigned exponent = (u >> 4) & 7, mantissa = u & 15;
    const int magnitude = (int((mantissa << 3) + 0x84) << exponent) - 0x84;
    return (u & 0x80) ? -magnitude : magnitude;
}

int clamp16(std::int64_t v) { return int(std::clamp<std::int64_t>(v, -32768, 32767)); }

// IMA ADPCM: each block starts with a sample and a step index a channel,
// then 4-byte words of eight 4-bit codes, one channel after the other.
void decodeIma(const Encoding& e, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out)
{
    static constexpr int kSteps[89] = {
        7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
        31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
        130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
        544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
        2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
        9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr int kIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
    const auto ch = std::size_t(e.channels);
    const std::size_t header = 4 * ch, word = 4 * ch;
    // One sample from the header plus eight for each full word: a mono block of 256 bytes holds 1
    // + 252 / 4 * 8 = 505. The file's own count can lower this but not raise it.
    std::size_t perBlock = 1 + (e.blockAlign - header) / word * 8;
    if (e.samplesPerBlock >= 1 && e.samplesPerBlock < perBlock)
        perBlock = e.samplesPerBlock;
    std::vector<int> predictor(ch), index(ch);
    std::vector<int> decoded(8 * ch);
    // A last block cut short is still decoded as far as it goes, provided its header is complete.
    for (std::size_t at = 0; at + header <= data.size(); at += e.blockAlign) {
        const Bytes block{data.subspan(at, std::min(e.blockAlign, data.size() - at))};
        for (std::size_t c = 0; c < ch; ++c) {
            predictor[c] = block.s16(4 * c);
            // The index byte can be as high as 255, while kSteps ends at 88.
            index[c] = std::min<int>(block.span[4 * c + 2], 88);
            putLe16(out, predictor[c]);
        }
        std::size_t samples = 1;
        for (std::size_t w = header; w + word <= block.span.size() && samples < perBlock; w += word) {
            for (std::size_t c = 0; c < ch; ++c) {
                for (std::size_t k = 0; k < 8; ++k) {
                    // The low half of each byte comes first, the opposite of Microsoft ADPCM.
                    const unsigned code = (block.span[w + 4 * c + k / 2] >> (4 * (k % 2))) & 15u;
                    const int step = kSteps[index[c]];
                    // The bits weigh step, step/2 and step/4 on top of step/8, each shift rounding
                    // down by itself. With step 7 and code 5 the result is 0 + 7 + 1 = 8; one
                    // combined product, 7 * 11 / 8, would give 9 and drift from the encoder.
                    int diff = step >> 3;
                    if (code & 4)
                        diff += step;
                    if (code & 2)
                        diff += step >> 1;
                    if (code & 1)
                        diff += step >> 2;
                    predictor[c] = clamp16(std::int64_t(predictor[c]) + ((code & 8) ? -diff : diff));
                    // The sign bit plays no part here: small codes (0 to 3) move to a finer step,
                    // large ones to a coarser one.
                    index[c] = std::clamp(index[c] + kIndexMoves[code & 7], 0, 88);
                    // A word carries eight samples of one channel, so they are gathered here by
                    // frame and written interleaved once every channel's word is done.
                    decoded[k * ch + c] = predictor[c];
                }
            }
            // The last word may hold more codes than the block has samples left: with 500 a block,
            // 497 are out after 62 words and only 3 of the next 8 are kept.
            const std::size_t n = std::min<std::size_t>(8, perBlock - samples);
            for (std::size_t i = 0; i < n * ch; ++i)
                putLe16(out, decoded[i]);
            samples += n;
        }
    }
}

// Microsoft ADPCM: each block starts with a predictor, a step and two
// samples a channel, then 4-bit codes, the high half of a byte first,
// channel after channel.
void decodeMsAdpcm(const Encoding& e, std::span<const std::uint8_t> data, std::vector<std::uint8_t>& out)
{
    static constexpr int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};
    const auto ch = std::size_t(e.channels);
    const std::size_t header = 7 * ch;
    // Two samples from the header plus one for each 4-bit code: a mono block of 256 bytes holds 2
    // + 249 * 2 = 500.
    std::size_t perBlock = 2 + (e.blockAlign - header) * 2 / ch;
    if (e.samplesPerBlock >= 2 && e.samplesPerBlock < perBlock)
        perBlock = e.samplesPerBlock;
    std::vector<std::int64_t> delta(ch), s1(ch), s2(ch);
    std::vector<std::array<int, 2>> coef(ch);
    std::vector<int> frame(ch);
    for (std::size_t at = 0; at + header <= data.size(); at += e.blockAlign) {
        const Bytes block{data.subspan(at, std::min(e.blockAlign, data.size() - at))};
        for (std::size_t c = 0; c < ch; ++c) {
            const std::size_t predictor = block.span[c];
            if (predictor >= e.coefficients.size())
                return;  // a broken block: the sound ends here
            coef[c] = e.coefficients[predictor];
            delta[c] = block.s16(ch + 2 * c);
            s1[c] = block.s16(3 * ch + 2 * c);
            s2[c] = block.s16(5 * ch + 2 * c);
        }
        // The header stores the newer sample (s1) ahead of the older (s2), so s2 is written first
        // to keep the order of time.
        for (std::size_t c = 0; c < ch; ++c)
            putLe16(out, int(s2[c]));
        for (std::size_t c = 0; c < ch; ++c)
            putLe16(out, int(s1[c]));
        // Counted in codes over all channels, limited both by the bytes present and by the block's
        // sample count. perBlock is at least 2 here, so the subtraction cannot wrap.
        const std::size_t codes = std::min((block.span.size() - header) * 2, (perBlock - 2) * ch);
        for (std::size_t k = 0; k + ch <= codes; k += ch) {
            for (std::size_t c = 0; c < ch; ++c) {
                const std::size_t nibble = k + c;
                const unsigned code = (block.span[header + nibble / 2] >> (nibble % 2 ? 0 : 4)) & 15u;
                const int signedCode = code >= 8 ? int(code) - 16 : int(code);
                // Coefficients are in 256ths. The pair 512, -256 extends a straight line: after 90
                // and 100 it predicts (51200 - 23040) / 256 = 110.
                const std::int64_t predicted = (s1[c] * coef[c][0] + s2[c] * coef[c][1]) / 256;
                const int sample = clamp16(predicted + signedCode * delta[c]);
                s2[c] = s1[c];
                s1[c] = sample;
                // Adapted only after the sample has used the old step, and looked up by the
                // unsigned code: code 8, the value -8, triples it (768 / 256). The floor of 16
                // stops the step from shrinking to 0, from where it could not grow again.
                delta[c] = std::clamp<std::int64_t>(kAdapt[code] * delta[c] / 256, 16, 1 << 24);
                frame[c] = sample;
            }
            for (std::size_t c = 0; c < ch; ++c)
                putLe16(out, frame[c]);
        }
    }
}

// The frames of the data chunk in the nearest format a voice can mix.
std::optional<Pcm> decode(const Encoding& e, std::span<const std::uint8_t> data)
{
    Pcm pcm;
    pcm.format.channels = e.channels;
    pcm.format.rate = e.rate;
    const auto ch = std::size_t(e.channels);
    const Bytes in{data, e.big};
    // Rounds the data down to whole frames: 10 bytes of 16-bit stereo leave 8.
    auto frameOf = [&](std::size_t sampleBytes) { return data.size() / (sampleBytes * ch) * (sampleBytes * ch); };
    auto copyAs = [&](Format::Sample sample, std::size_t sampleBytes) {
        pcm.format.sample = sample;
        // Samples are copied in the file's byte order and only marked with it; a single byte has
        // none.
        pcm.format.bigEndian = e.big && sampleBytes > 1;
        pcm.bytes.assign(data.begin(), data.begin() + std::ptrdiff_t(frameOf(sampleBytes)));
    };
    switch (e.tag) {
    case kPcm: {
        // Odd widths take up whole bytes, so 12-bit samples are read as 16-bit.
        const std::size_t bytes = (e.bits + 7) / 8;
        // 24-bit samples in the low bytes of 4-byte containers (as ALSA
        // writes them) announce themselves by their block size.
        const bool padded24 = !e.extensible && bytes == 3 && e.blockAlign == 4 * ch;
        if (bytes == 1) {
            copyAs(Format::Sample::U8, 1);
        } else if (bytes == 2) {
            copyAs(Format::Sample::S16, 2);
        } else if (bytes == 4 && !padded24) {
            copyAs(Format::Sample::S32, 4);
        } else {
            const std::size_t container = padded24 ? 4 : 3;
            pcm.format.sample = Format::Sample::S32;
            const std::size_t end = frameOf(container);
            pcm.bytes.reserve(end / 3 * 4);
            for (std::size_t at = 0; at < end; at += container) {
                // In a padded big-endian container the three sample bytes are the last ones, at
                // offset 1; with 3-byte containers both cases give at.
                const std::size_t low = e.big ? at + container - 3 : at;
                // Shifting by 8 moves the sign bit to the top of the 32 bits: 0x800000 becomes
                // 0x80000000, full negative scale either way.
                putLe32(pcm.bytes, in.u(low, 3) << 8);
            }
        }
        break;
    }
    case kFloat:
        if (e.bits == 32) {
            copyAs(Format::Sample::F32, 4);
        } else {
            pcm.format.sample = Format::Sample::F32;
            const std::size_t end = frameOf(8);
            pcm.bytes.reserve(end / 2);
            for (std::size_t at = 0; at < end; at += 8) {
                // The more significant half of a double lies at offset 4 in little-endian files
                // and at 0 in big-endian ones.
                const std::uint64_t bits =
                    std::uint64_t(in.u32(at + (e.big ? 0 : 4))) << 32 | in.u32(at + (e.big ? 4 : 0));
                double d;
                std::memcpy(&d, &bits, sizeof d);
                // Limited to full scale before narrowing, since a large double may not fit a
                // float; NaN and infinities become silence.
                const float f = std::isfinite(d) ? float(std::clamp(d, -1.0, 1.0)) : 0.0f;
                std::uint32_t raw;
                std::memcpy(&raw, &f, sizeof raw);
                putLe32(pcm.bytes, raw);
            }
        }
        break;
    case kALaw:
    case kMuLaw: {
        pcm.format.sample = Format::Sample::S16;
        const std::size_t end = frameOf(1);
        pcm.bytes.reserve(2 * end);
        for (std::size_t at = 0; at < end; ++at)
            putLe16(pcm.bytes, e.tag == kALaw ? aLaw(data[at]) : muLaw(data[at]));
        break;
    }
    case kImaAdpcm:
        pcm.format.sample = Format::Sample::S16;
        decodeIma(e, data, pcm.bytes);
        break;
    case kMsAdpcm:
        pcm.format.sample = Format::Sample::S16;
        decodeMsAdpcm(e, data, pcm.bytes);
        break;
    default: return std::nullopt;
    }
    return pcm;
}

}  // namespace

std::optional<Pcm> parse(const std::uint8_t* image, std::size_t size)
{
    if (image == nullptr || size < 4)
        return std::nullopt;
    const std::span<const std::uint8_t> all(image, size);
    // The size in the RIFF header is not trusted: the end of the image bounds
    // the search for chunks.
    std::size_t at = 0;
    bool big = false;
    // Accepts a full RIFF or RIFX header, the latter meaning big-endian numbers, or an image that
    // starts right at WAVE, which is read as little-endian.
    if (size >= 12 && std::memcmp(image + 8, "WAVE", 4) == 0 &&
        (std::memcmp(image, "RIFF", 4) == 0 || std::memcmp(image, "RIFX", 4) == 0)) {
        big = image[3] == 'X';
        at = 12;
    } else if (std::memcmp(image, "WAVE", 4) == 0) {
        at = 4;
    } else {
        return std::nullopt;
    }

    std::optional<Encoding> encoding;
    // at never passes size, as length is cut to what remains and the padding byte is skipped only
    // if there is one; otherwise this unsigned difference would wrap.
    while (size - at >= 8) {
        const Bytes head{all.subspan(at, 8), big};
        const std::size_t length = std::min<std::size_t>(head.u32(4), size - (at + 8));
        const std::span<const std::uint8_t> body = all.subspan(at + 8, length);
        // Only the first fmt chunk counts; a later one is skipped like an unknown chunk.
        if (std::memcmp(image + at, "fmt ", 4) == 0 && !encoding) {
            encoding = readFormat(Bytes{body, big});
            if (!encoding)
                return std::nullopt;
        } else if (std::memcmp(image + at, "data", 4) == 0) {
            if (!encoding)
                return std::nullopt;  // samples of no known format
            return decode(*encoding, body);
        }
        at += 8 + length;
        // Chunks start at even distances: a body of 5 bytes is followed by one padding byte that
        // its length leaves out.
        if (length % 2 == 1 && at < size)
            ++at;
    }
    return std::nullopt;
}

}  // namespace platform::wave
