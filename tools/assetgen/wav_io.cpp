/*
 * Writes samples as an 8-bit mono PCM WAV file and reads such files back into a WavInfo. Both
 * directions share the small helpers for little-endian numbers. The writer builds the whole file
 * in memory before opening the target, and the reader loads the file whole, then walks its chunks
 * until it has the data. The format chunk must come before the data.
 */
#include "assetgen/wav_io.h"

#include <QByteArray>
#include <QFile>

#include <algorithm>
#include <cmath>

namespace assetgen {
namespace {

// Low byte first; anything above 16 bits is dropped.
void put16(QByteArray& b, std::uint32_t v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
void put32(QByteArray& b, std::uint32_t v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
// The casts keep bytes above 127 from turning negative where char is signed. The caller must make
// sure that both bytes exist.
std::uint32_t get16(const QByteArray& d, qsizetype at)
{
    return std::uint8_t(d[at]) | (std::uint32_t(std::uint8_t(d[at + 1])) << 8);
}
std::uint32_t get32(const QByteArray& d, qsizetype at) { return get16(d, at) | (get16(d, at + 2) << 16); }

}  // namespace

bool writeWav8(const std::vector<double>& samples, const QString& path)
{
    const auto n = std::uint32_t(samples.size());
    QByteArray b;
    b.append("RIFF", 4);
    // Everything after the first eight bytes, padding included: 1001 samples give 36 + 1001 + 1 =
    // 1038.
    put32(b, 36 + n + (n & 1));
    b.append("WAVE", 4);
    b.append("fmt ", 4);
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kSampleRate);
    put32(b, kSampleRate);  // bytes per second
    put16(b, 1);            // block align
    put16(b, 8);            // bits per sample
    b.append("data", 4);
    put32(b, n);
    for (double s : samples) {
        // Silence becomes 128, and the ends -1 and 1 become 1 and 255; louder samples are clipped.
        const long q = std::lround(128.0 + 127.0 * std::clamp(s, -1.0, 1.0));
        b.append(char(std::uint8_t(std::clamp(q, 0L, 255L))));
    }
    if (n & 1)
        b.append(char(0x80));  // chunks are word aligned
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return f.write(b) == b.size();
}

// On failure the reason is in why, and info may already be partly filled.
bool readWav(const QString& path, WavInfo* info, QString* why)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *why = "cannot open";
        return false;
    }
    const QByteArray d = f.readAll();
    info->fileSize = d.size();
    if (d.size() < 12 || !d.startsWith("RIFF") || d.mid(8, 4) != "WAVE") {
        *why = "not a RIFF WAVE file";
        return false;
    }
    if (get32(d, 4) + 8 != std::uint32_t(d.size())) {
        *why = "RIFF length does not match the file";
        return false;
    }
    bool haveFmt = false;
    qsizetype at = 12;
    while (at + 8 <= d.size()) {
        const QByteArray id = d.mid(at, 4);
        const std::uint32_t len = get32(d, at + 4);
        const qsizetype body = at + 8;
        if (body + qsizetype(len) > d.size()) {
            *why = "chunk " + QString::fromLatin1(id) + " runs past the end";
            return false;
        }
        if (id == "fmt " && len >= 16) {
            if (get16(d, body) != 1) {
                *why = "not PCM";
                return false;
            }
            info->channels = int(get16(d, body + 2));
            info->rate = int(get32(d, body + 4));
            info->bits = int(get16(d, body + 14));
            haveFmt = true;
        } else if (id == "data") {
            if (!haveFmt) {
                *why = "data before fmt";
                return false;
            }
            info->data.assign(d.begin() + body, d.begin() + body + len);
            return true;
        }
        // Skips the padding byte that follows a chunk of odd length.
        at = body + len + (len & 1);
    }
    *why = "no data chunk";
    return false;
}

}  // namespace assetgen
