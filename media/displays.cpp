// The three displays of the board: the slot column, the score and the hit
// count. Numbers are glyph pictures from the digit sheet; there is no text.
#include "app/form1.h"

#include <algorithm>

#include "game/said.h"
#include "media/board.h"

namespace picotam {

namespace {

constexpr int kGlyphWidth = 12;
constexpr int kGlyphHeight = 20;
constexpr int kNegativeRow = 1;  // bottom row of the sheet: red digits
constexpr int kPositiveRow = 2;  // any other value picks the top row
constexpr int kScoreTop = 11;
constexpr int kHitsTop = 61;
constexpr int kScoreLeft = 119;  // six places, 14 pixels apart
constexpr int kScoreUnitsLeft = 189;
constexpr int kHitsTensLeft = 269;
constexpr int kHitsUnitsLeft = 283;
constexpr int kPlaceStep = 14;
constexpr std::int32_t kScoreLimit = 999999;
constexpr std::int32_t kHitsLimit = 99;

Rect glyph(std::int32_t digit, std::int32_t row)
{
    const int top = row == kNegativeRow ? kGlyphHeight : 0;
    return Rect{kGlyphWidth * digit, top, kGlyphWidth * digit + kGlyphWidth, top + kGlyphHeight};
}

}  // namespace

void TForm1::s0phari()
{
    for (int i = 1; i <= 6; ++i)
        platform::blit(screen, slotRect(i), borg00, plainFace(dat[i]));
}

void TForm1::segset(std::int32_t digit, std::int32_t row, std::int32_t x)
{
    platform::blit(screen, Rect{x, kScoreTop, x + kGlyphWidth, kScoreTop + kGlyphHeight}, seg, glyph(digit, row));
}

void TForm1::segset2(std::int32_t digit, std::int32_t row, std::int32_t x)
{
    platform::blit(screen, Rect{x, kHitsTop, x + kGlyphWidth, kHitsTop + kGlyphHeight}, seg, glyph(digit, row));
}

void TForm1::ptset(std::int32_t v)
{
    std::int32_t m = std::clamp(v, -kScoreLimit, kScoreLimit);
    const std::int32_t row = v < 0 ? kNegativeRow : kPositiveRow;
    if (row == kNegativeRow)
        m = -m;
    std::int32_t divisor = 100000;
    for (int i = 0; i <= 4; ++i) {
        const std::int32_t d = m / divisor;
        segset(d, row, kScoreLeft + kPlaceStep * i);
        m -= d * divisor;
        divisor /= 10;
    }
    segset(m, row, kScoreUnitsLeft);
    present();
    tellShown(saidScore_, v, &said::score);
}

void TForm1::ktset(std::int32_t v)
{
    std::int32_t m = std::clamp(v, -kHitsLimit, kHitsLimit);
    const std::int32_t row = v < 0 ? kNegativeRow : kPositiveRow;
    if (row == kNegativeRow)
        m = -m;
    segset2(m / 10, row, kHitsTensLeft);
    segset2(m - 10 * (m / 10), row, kHitsUnitsLeft);
    present();
    tellShown(saidHits_, v, &said::hits);
}

}  // namespace picotam
