// The dice track: the piece starts at 0 and moves round fields 1..11 to the
// goal, kGoal; a roll shows kRollPictures die faces, the last one counts.
#pragma once

namespace picotam {

inline constexpr int kGoal = 12;
inline constexpr int kLastField = kGoal - 1;
inline constexpr int kDieFaces = 6;  // face v moves the piece v + 1 fields
inline constexpr int kRollPictures = 15;

}  // namespace picotam
