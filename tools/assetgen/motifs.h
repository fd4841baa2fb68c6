// Pictures drawn in more than one place: the score bar every stage shares, the
// seven-segment digits, the mini-game icons, hands, reel symbols, dice, the
// plane, cards and the board's bulbs.
#pragma once

#include "assetgen/raster.h"

namespace art {

// ---- furniture shared by the board and every stage ----
// The score digits occupy (119,11)-(201,31); the hit count (269,61)-(295,81).
inline const QRect kScoreDigits(119, 11, 82, 20);
inline const QRect kHitDigits(269, 61, 26, 20);
// A digit window: dark glass two pixels round the digit places, a gold bezel
// and an ink line outside it, and unlit "8"s in every place.
void digitWindow(QImage& img, const QRect& digits, int places, int dx = 0);
// The header bar (rows 0..39) with the score window and "SCORE"; title on the
// right. dx shifts everything right, for the second stage of a sheet.
void header(QImage& img, const QString& title, QRgb titleColour, int dx = 0);
// One 12x20 seven-segment glyph; digit -1 draws only the unlit segments.
void sevenSegment(QImage& img, int x, int y, int digit, QRgb on, QRgb off);
// A small round bulb, 4x4, lit or not.
void bulb(QImage& img, int x, int y, bool on);

// ---- icons of the mini-games, drawn into any square box ----
void gameIcon(QImage& img, const QRect& box, int game);

// ---- rock (0), scissors (1), paper (2) in an 80x80 (or scaled) box ----
enum class HandLook { Normal, Lost };
void hand(QImage& img, const QRect& box, int which, HandLook look = HandLook::Normal);

// ---- reel symbols ----
enum class Symbol { Seven, Cherry, Bell, Bomb, Lemon, Star };
void reelSymbol(QImage& img, const QRect& box, Symbol s);

// ---- a die showing 1..6 pips in a 40x40 box on background bg ----
void dieFace(QImage& img, const QRect& box, int pips, QRgb bg);

// ---- the plane, nose up, in a 40x40 box (frame 0 or 1) ----
void plane(QImage& img, const QRect& box, int frame);

// ---- cards, 80x120 ----
void cardFace(QImage& img, const QRect& box, int number, QRgb table);
void cardBack(QImage& img, const QRect& box, QRgb table);

// ---- the start button's glyph: flat rectangles in a diagonal cascade ----
inline constexpr QRgb kCascadeInk = rgb(16, 16, 20);
inline constexpr QRgb kCascadePink = rgb(248, 140, 184);
inline constexpr QRgb kCascadeTeal = rgb(150, 222, 204);  // pale blue-green
// Five rectangles of `each`, outlined in ink, the first at `at` and each
// next one `step` right of and below the one before, over it; the middle one
// pink, the others pale blue-green.
void cascade(QImage& img, QPoint at, QSize each, QPoint step);

// ---- odds and ends ----
void star(QImage& img, QPointF centre, double outer, double inner, QRgb c, QRgb outline);
void sparkle(QImage& img, int cx, int cy, int r, QRgb c);
void bell(QImage& img, const QRect& box);
void mallet(QImage& img, QPointF head, double angleDeg, double scale);

}  // namespace art
