// RIFF wave files: 8-bit unsigned PCM, mono.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

namespace assetgen {

constexpr int kSampleRate = 11025;

// Quantizes samples in -1..1 to 8-bit unsigned PCM and writes a 44-byte-header
// wave file. Returns false when the file cannot be written.
bool writeWav8(const std::vector<double>& samples, const QString& path);

struct WavInfo {
    int channels = 0;
    int rate = 0;
    int bits = 0;
    std::int64_t fileSize = 0;
    std::vector<std::uint8_t> data;  // the raw sample bytes of the data chunk
};

// Reads a PCM wave file. Returns false, and sets *why, when it is not one.
bool readWav(const QString& path, WavInfo* info, QString* why);

}  // namespace assetgen
