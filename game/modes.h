// The game mode, `mode`: what owns the board and where presses go.
//
//   1            the hammer game (0 as well, after the practice menu's way
//                back to it: nothing tells the two apart)
//   hammerMode(n)    mini-game n entered by a strike on its face; the
//                    strike waits inside the stage entry until the game
//                    sets the mode back to 1
//   practiceMode(n)  mini-game n entered from the practice menu
#pragma once

#include <cstdint>

namespace picotam {

inline constexpr int kMiniGames = 6;  // numbered 1..6, as their faces
inline constexpr std::int32_t kHammerGame = 1;

constexpr std::int32_t hammerMode(int n) { return 10 + n; }
constexpr std::int32_t practiceMode(int n) { return 20 + n; }

// The mini-game that owns the board in mode m, or 0 for the hammer game.
constexpr int gameOfMode(std::int32_t m)
{
    if (m >= hammerMode(1) && m <= hammerMode(kMiniGames))
        return m - hammerMode(0);
    if (m >= practiceMode(1) && m <= practiceMode(kMiniGames))
        return m - practiceMode(0);
    return 0;
}

}  // namespace picotam
