// Rock-paper-scissors: hand 0 beats 1, 1 beats 2, 2 beats 0; the stake is
// 10, 20 or 30 by the hand the player chose.
#pragma once

#include <cstdint>

namespace picotam {

inline constexpr int kHands = 3;

constexpr bool beats(int a, int b) { return (a + 1) % kHands == b; }
constexpr std::int32_t stake(int hand) { return 10 * (hand + 1); }

}  // namespace picotam
