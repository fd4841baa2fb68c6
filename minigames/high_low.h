// The high-low cards' values and what a guess wins or costs.
#pragma once

#include <cstdint>

namespace picotam {

inline constexpr int kCardValues = 6;  // cards 0..5
inline constexpr std::int32_t kRightGain = 30;
inline constexpr std::int32_t kWrongCost = 10;

}  // namespace picotam
