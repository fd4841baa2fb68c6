// The ring roulette: a press sends the marker kRingMinSteps to
// kRingMinSteps + kRingExtraSteps - 1 fields round a ring of kRingFields,
// one field every kRingStepWait ms.
#pragma once

namespace picotam {

inline constexpr int kRingFields = 18;
inline constexpr int kRingMinSteps = 20;
inline constexpr int kRingExtraSteps = 20;  // n = 20 + 0..19
inline constexpr int kRingStepWait = 200;
inline constexpr int kRingResultWait = 1200;

}  // namespace picotam
