// The prize face shared by the ring roulette, the plane launch and the dice
// track: faces 0..2 win 10, 50, 90; faces 3..5 lose 10, 50, 90.
#include "minigames/prize.h"

#include "app/form1.h"
#include "game/said.h"

namespace picotam {

void TForm1::scorePrizeFace(std::int32_t f)
{
    const std::int32_t change = kPrizeChanges[std::size_t(f)];
    say(said::scoreChange(change));
    oto(change > 0 ? 1 : 0);
    point += change;
}

}  // namespace picotam
