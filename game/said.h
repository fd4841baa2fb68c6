// What the game says to a screen reader: every phrase of the utterances
// the platform hands on (Form::announce). The phrases of one player action
// are joined, in order, with "。" (TForm1::speak). docs/spoken.md lists
// them with the events that say them.
#pragma once

#include <cstdint>
#include <string>

namespace picotam::said {

// The puck came to rest beside the miss. A mini-game's face is said by the
// stage's own name, with its keys, as the stage opens.
inline constexpr const char* kMiss = "はずれ";
// The hit button has come into view and takes a press.
inline constexpr const char* kHitReady = "打てます";

std::string score(std::int32_t v);
std::string hits(std::int32_t v);
// What a prize face did to the score: "プラス 50", "マイナス 10".
std::string scoreChange(std::int32_t change);
// Rock-paper-scissors: the opponent's hand 0..2 and how the round went
// for the player (> 0 won, 0 a tie, < 0 lost).
std::string opponent(int hand, int outcome);
// High-low cards: the value of card v (0..5) as its picture shows it.
std::string firstCard(int v);
std::string secondCard(int v, bool right);
// The picture reel: the three symbols of reel picture a.
std::string reel(int a);
// Plane launch: the plane of lane k (0..6), said as its key.
std::string plane(int lane);
// Dice track: the die's face v (0..5, pips v + 1) and where the piece
// stands: field 1..11, or the goal.
std::string die(int v);
std::string field(int p, bool goal);

}  // namespace picotam::said
