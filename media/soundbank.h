// Where each sound lives in the bank. Each region starts one byte after the
// last byte of the one before; that byte is never written.
#pragma once

#include <array>
#include <cstddef>

namespace picotam {

enum class Sound { Spin, Win, Lose, Strike, Meter, Flight, Dice, Click };

struct SoundRegion {
    const char* file;
    std::size_t first;
    std::size_t cap;
};

inline constexpr std::array<SoundRegion, 8> kSoundRegions{{
    {"s1.wav", 0, 5600},        // spin loop
    {"s2.wav", 5601, 5600},     // win
    {"s22.wav", 11202, 2900},   // lose
    {"ton.wav", 14103, 2700},   // strike
    {"bar.wav", 16804, 2200},   // meter loop
    {"hiko.wav", 19005, 4500},  // flight loop
    {"sai.wav", 23506, 3000},   // dice
    {"pin.wav", 26507, 2800},   // click
}};

// The bank holds every region; it ends where the last one does.
inline constexpr std::size_t kWavBufSize = kSoundRegions.back().first + kSoundRegions.back().cap;
static_assert(kWavBufSize == 29307);

constexpr bool regionsFollowOneAnother()
{
    for (std::size_t i = 1; i < kSoundRegions.size(); ++i)
        if (kSoundRegions[i].first != kSoundRegions[i - 1].first + kSoundRegions[i - 1].cap + 1)
            return false;
    return kSoundRegions.front().first == 0;
}
static_assert(regionsFollowOneAnother(), "each region starts one byte after the end of the one before");

}  // namespace picotam
