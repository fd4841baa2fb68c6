// What each of the nine reel pictures pays. The picture generator writes the
// same amounts on the pictures, from this table.
#pragma once

#include <array>
#include <cstdint>

namespace picotam {

struct ReelPayout {
    bool win;  // the win sound; the pictures that pay nothing sound like a loss
    std::int32_t change;
};

inline constexpr int kReelPictures = 9;
// The picture the reel stopped on stays kReelResultWait ms before the round ends.
inline constexpr int kReelResultWait = 1800;

// Only picture 3 costs points.
inline constexpr std::array<ReelPayout, kReelPictures> kReelPayouts{{
    {false, 0},
    {true, 30},
    {false, 0},
    {false, -10},
    {false, 0},
    {true, 20},
    {false, 0},
    {true, 10},
    {false, 0},
}};

}  // namespace picotam
