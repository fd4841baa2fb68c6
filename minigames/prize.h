// The prize faces shared by the ring roulette, the plane launch and the dice
// track: faces 0..2 win, faces 3..5 lose. The picture generator writes the
// same amounts on the faces, from this table.
#pragma once

#include <array>
#include <cstdint>

namespace picotam {

inline constexpr int kPrizeFaces = 6;

inline constexpr std::array<std::int32_t, kPrizeFaces> kPrizeChanges{10, 50, 90, -10, -50, -90};

}  // namespace picotam
