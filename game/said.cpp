/*
 * Turns game values into spoken phrases and keeps no state. Cards, lanes and die faces count from
 * 0 in the game and are said from 1, while a field number is said as it is. Hands and reel
 * pictures index their tables unchecked, so callers must pass values in range.
 */
#include "game/said.h"

#include <array>

#include "minigames/picture_reel.h"

namespace picotam::said {

namespace {

// Same order as beats() in minigames/janken.h: each hand beats the next, the last beats the first.
constexpr std::array<const char*, 3> kHands{"グー", "チョキ", "パー"};

// The symbols of the nine reel pictures, left to right, as the picture
// generator draws them (tools/assetgen/stage_pictures.cpp).
constexpr std::array<const char*, kReelPictures> kReelSymbols{
    "セブン、チェリー、ベル",       "セブン、セブン、セブン", "チェリー、レモン、スター",
    "ばくだん、ばくだん、ばくだん", "ベル、スター、レモン",   "チェリー、チェリー、チェリー",
    "スター、ベル、チェリー",       "ベル、ベル、ベル",       "レモン、セブン、スター",
};

}  // namespace

std::string score(std::int32_t v) { return "得点 " + std::to_string(v); }
std::string hits(std::int32_t v) { return "ヒット " + std::to_string(v); }

std::string scoreChange(std::int32_t change)
{
    // The word carries the sign, so -10 is negated and reads "マイナス 10".
    return (change > 0 ? "プラス " : "マイナス ") + std::to_string(change > 0 ? change : -change);
}

std::string opponent(int hand, int outcome)
{
    const char* result = outcome > 0 ? "勝ち" : outcome < 0 ? "負け" : "あいこ";
    return std::string("相手 ") + kHands[std::size_t(hand)] + "。" + result;
}

std::string firstCard(int v) { return "最初のカード " + std::to_string(v + 1); }
std::string secondCard(int v, bool right)
{
    return "次のカード " + std::to_string(v + 1) + "。" + (right ? "当たり" : "はずれ");
}

std::string reel(int a) { return kReelSymbols[std::size_t(a)]; }
std::string plane(int lane) { return "飛行機 " + std::to_string(lane + 1); }
std::string die(int v) { return "サイコロ " + std::to_string(v + 1); }
// At the goal p is ignored: 12 is never said.
std::string field(int p, bool goal) { return goal ? std::string("ゴール") : std::to_string(p) + " マス目"; }

}  // namespace picotam::said
