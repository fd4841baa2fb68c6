// The six mini-game stages and their pieces: ring roulette and dice track
// (borg1), rock-paper-scissors (borg2), the picture reel (borg3, borg33),
// the plane launch (borg4) and high-low cards (borg5).
#include "assetgen/motifs.h"
#include "assetgen/pictures.h"
#include "minigames/picture_reel.h"
#include "minigames/prize.h"

#include <cmath>
#include <cstdlib>

using namespace art;

namespace assetgen {

namespace {

// Shared by two sheets: the die in the middle of the dice track and the six die faces at the foot
// of drawReelStage() are drawn on this one colour, so the loose faces match the table.
constexpr QRgb kDiceTable = rgb(20, 112, 112);  // under the die on the dice track
// guessButton() lays this under each button and the cards are handed it too, so loose pieces and
// stage share one ground.
constexpr QRgb kFelt = rgb(28, 116, 78);        // the high-low table

// A carpet of soft checks under a stage, below the header.
void backdrop(QImage& img, int dx, QRgb base)
{
    // The sum of the column and row numbers of the ten-pixel checks picks the shade, so neighbours
    // across and down differ. The carpet stops at row 359, because some sheets keep loose tiles
    // from row 360 on.
    const QRgb a = darker(base, 0.5), b = darker(base, 0.4);
    for (int y = 40; y < 360; ++y)
        for (int x = 0; x < 320; ++x)
            put(img, dx + x, y, ((x / 10) + (y / 10)) % 2 ? a : b);
}

// Centres the text in the box by the size of its mask, so text larger than the box hangs over
// evenly on both sides instead of being cut here. The shadow goes down first, one pixel right and
// below, so that the outlined letters cover all but its edge.
void caption(QImage& img, const QString& text, const QRect& box, int size, QRgb c, QRgb shadow)
{
    const Mask m = jpText(text, size, size >= 14);
    const int x = box.left() + (box.width() - m.w) / 2, y = box.top() + (box.height() - m.h) / 2;
    stamp(img, m, x + 1, y + 1, shadow);
    stampOutlined(img, m, x, y, c, pal::ink, 1);
}

// The pixel-font counterpart of caption(): it has an outline but no shadow, and leaves the
// centring to stampCentered().
void pixCaption(QImage& img, const QString& text, const QRect& box, int scale, QRgb c, QRgb outline)
{
    stampCentered(img, pixText(text, scale, scale, scale == 1 ? 1 : 2), box, c, outline, 1);
}

// ---- ring fields and prize faces (ring roulette and dice track) ----

void plainTile(QImage& img, int x, int y)
{
    // The whole 40 by 40 cell is inked and the face inset by one pixel, so tiles set 40 apart are
    // parted by a two-pixel line. The other 40-pixel tiles keep the same border, so one can
    // replace another without shifting the grid.
    fill(img, QRect(x, y, 40, 40), pal::ink);
    fill(img, QRect(x + 1, y + 1, 38, 38), pal::cream);
    bevel(img, QRect(x + 1, y + 1, 38, 38), pal::white, pal::creamDark, 2);
    polygon(
        img,
        QPolygonF({QPointF(x + 20, y + 14), QPointF(x + 26, y + 20), QPointF(x + 20, y + 26), QPointF(x + 14, y + 20)}),
        rgb(240, 214, 160));
}

void markerTile(QImage& img, int x, int y)
{
    fill(img, QRect(x, y, 40, 40), pal::ink);
    fill(img, QRect(x + 1, y + 1, 38, 38), pal::lit);
    // Diagonal bands four pixels wide: pixels with the same px + py share a band, and every second
    // band is lightened. The red frame comes afterwards because the bands run right to the edge of
    // the face.
    for (int py = 1; py < 39; ++py)
        for (int px = 1; px < 39; ++px)
            if (((px + py) / 4) % 2)
                put(img, x + px, y + py, pal::litLight);
    frame(img, QRect(x + 1, y + 1, 38, 38), pal::red, 2);
    // The ball is built from the outside in: an ink rim, a dark red body, then a smaller, brighter
    // disc moved half a pixel left and one up, which leaves the shade at the lower right.
    disc(img, x + 20, y + 21.5, 11, pal::ink);
    disc(img, x + 20, y + 21.5, 10, pal::redDark);
    disc(img, x + 19.5, y + 20.5, 9, pal::red);
    disc(img, x + 16.5, y + 17.5, 3, pal::redLight);
}

// Draws entry f of the game's kPrizeChanges, so the number on the tile follows the table. The sign
// alone picks the look, and a change of 0 would count as a loss and read "-0".
void prizeTile(QImage& img, int x, int y, int f)
{
    const int change = picotam::kPrizeChanges[std::size_t(f)];
    const bool win = change > 0;
    // The sign is put in front by hand below, so the number itself must not carry one.
    const int amount = std::abs(change);
    const QRgb face = win ? pal::win : pal::lose;
    fill(img, QRect(x, y, 40, 40), pal::ink);
    fill(img, QRect(x + 1, y + 1, 38, 38), face);
    bevel(img, QRect(x + 1, y + 1, 38, 38), lighter(face, 0.5), darker(face, 0.35), 2);
    const Mask t = pixText(QString(win ? "+" : "-") + QString::number(amount), 2, 2, 1);
    // The text is centred across but starts at a fixed row, which keeps the upper part of the tile
    // free for the star or the drop.
    const int tx = x + (40 - t.w) / 2, ty = y + 17;
    stampOutlined(img, t, tx, ty, win ? pal::red : pal::white, win ? pal::white : pal::ink, 1);
    if (win) {
        star(img, QPointF(x + 20, y + 9.5), 5.5, 2.4, pal::white, pal::goldDark);
    } else {
        // a falling drop
        disc(img, x + 20, y + 11, 3.2, rgb(170, 200, 255));
        polygon(img, QPolygonF({QPointF(x + 17, y + 10), QPointF(x + 23, y + 10), QPointF(x + 20, y + 4)}),
                rgb(170, 200, 255));
    }
}

// The captions are fixed while each tile colours itself by its sign, so the rows read correctly
// only as long as entries 0 to 2 of kPrizeChanges are gains and 3 to 5 are losses.
void prizeLegend(QImage& img, int dx, int top, QRgb accent)
{
    const QRgb shadow = darker(accent, 0.6);
    caption(img, "あたり", QRect(dx + 14, top, 90, 40), 16, pal::goldLight, shadow);
    caption(img, "はずれ", QRect(dx + 14, top + 50, 90, 40), 16, rgb(180, 200, 255), shadow);
    for (int f = 0; f < 3; ++f) {
        // Both rows share the same columns: f = 2 puts entry 2 at dx + 228 and entry 5 fifty
        // pixels below it.
        prizeTile(img, dx + 116 + 56 * f, top, f);
        prizeTile(img, dx + 116 + 56 * f, top + 50, f + 3);
    }
}

// Top left corner of ring field p, for p = 0 to 17, clockwise from the upper left. The tests run
// in order, each taking one side with the corner at its end: 0 to 6 along the top, 7 to 9 down the
// right, 10 to 15 back along the bottom, 16 and 17 up the left. Field 12, for example, is at (260
// - 120, 161) = (140, 161), and field 17 at (20, 81), just below field 0.
QPoint ringField(int p)
{
    if (p <= 6)
        return {20 + 40 * p, 41};
    if (p <= 9)
        return {260, 41 + 40 * (p - 6)};
    if (p <= 15)
        return {260 - 40 * (p - 9), 161};
    return {20, 161 - 40 * (p - 15)};
}

// The track uses the same grid as ringField() without its top row, which holds the start and goal
// panels. Field 1 lies under the start panel at (260, 81), field 3 is the lower right corner,
// field 9 the lower left, and field 11 ends at (20, 81) under the goal. The positions are relative
// to the stage, so the caller adds its offset in the sheet.
QPoint trackField(int n)
{  // n = 1..11
    if (n <= 3)
        return {260, 81 + 40 * (n - 1)};
    if (n <= 9)
        return {260 - 40 * (n - 3), 161};
    return {20, 161 - 40 * (n - 9)};
}

// The stage shows the green face; the greyed one, with leftBehind set, goes into the tile strip at
// the same 80 by 40 size, so it fits exactly over the first.
void startPanel(QImage& img, int x, int y, bool leftBehind)
{
    const QRgb face = leftBehind ? rgb(120, 128, 132) : rgb(40, 190, 90);
    panel(img, QRect(x, y, 80, 40), face, 2);
    pixCaption(img, "START", QRect(x, y + 2, 80, 24), 2, leftBehind ? rgb(190, 196, 200) : pal::white,
               leftBehind ? darker(face, 0.4) : pal::ink);
    // an arrow down the track
    const QRgb arrow = leftBehind ? darker(face, 0.25) : pal::lit;
    // The tip is at x + 61. With the panel at 220 that is column 281, the middle of track field 1,
    // which spans 260 to 299.
    polygon(img, QPolygonF({QPointF(x + 55, y + 28), QPointF(x + 67, y + 28), QPointF(x + 61, y + 36)}), arrow);
    fill(img, QRect(x + 12, y + 30, 40, 2), arrow);
}

// Both looks fill the same 80 by 40 area completely, so the reached one covers the plain one
// without leftovers.
void goalPanel(QImage& img, int x, int y, bool reached)
{
    fill(img, QRect(x, y, 80, 40), pal::ink);
    if (reached) {
        fill(img, QRect(x + 1, y + 1, 78, 38), pal::lit);
        for (int py = 1; py < 39; ++py)
            for (int px = 1; px < 79; ++px)
                if (((px + py) / 5) % 3 == 0)
                    put(img, x + px, y + py, pal::litLight);
        frame(img, QRect(x + 1, y + 1, 78, 38), pal::red, 2);
        pixCaption(img, "GOAL!", QRect(x, y, 80, 40), 2, pal::red, pal::white);
        sparkle(img, x + 8, y + 8, 3, pal::white);
        sparkle(img, x + 72, y + 32, 3, pal::white);
        sparkle(img, x + 71, y + 8, 2, pal::red);
    } else {
        for (int py = 1; py < 39; ++py)  // a chequered flag border
            for (int px = 1; px < 79; ++px)
                put(img, x + px, y + py, ((px / 5) + (py / 5)) % 2 ? pal::ink : pal::white);
        // The white plate covers the middle of the chequered area and leaves a band five pixels
        // wide showing all round.
        fill(img, QRect(x + 6, y + 6, 68, 28), pal::white);
        frame(img, QRect(x + 6, y + 6, 68, 28), pal::ink);
        pixCaption(img, "GOAL", QRect(x + 6, y + 6, 68, 28), 2, pal::red, pal::white);
    }
}

// ---- rock-paper-scissors ----

enum class HandPanel { Resting, Chosen, Lost };

// The hand h is 0 to 2, in the order of the names in drawJanken(). The stage itself shows the
// Resting look; the other two are kept as loose tiles beside it, in the same size.
void handPanel(QImage& img, int x, int y, int h, HandPanel look)
{
    const QRgb face = look == HandPanel::Chosen ? pal::lit
                      : look == HandPanel::Lost ? rgb(70, 74, 100)
                                                : lighter(pal::game[2], 0.62);
    panel(img, QRect(x, y, 80, 80), face, 2);
    if (look == HandPanel::Chosen) {
        // The stripes start three pixels in, so the edge drawn by panel() stays whole, and they
        // must come before the hand, which would otherwise be striped over.
        for (int py = 3; py < 77; ++py)
            for (int px = 3; px < 77; ++px)
                if (((px + py) / 6) % 3 == 0)
                    put(img, x + px, y + py, pal::litLight);
        frame(img, QRect(x + 1, y + 1, 78, 78), pal::red, 2);
    }
    hand(img, QRect(x, y, 80, 80), h, look == HandPanel::Lost ? HandLook::Lost : HandLook::Normal);
}

// ---- picture reel ----

// The symbols on each reel picture; what it pays is the game's own table.
struct ReelPicture {
    // From left to right. The payout table in drawReelStage() draws the first symbol three times,
    // so it can show only pictures whose three symbols are equal.
    Symbol s[3];
    int payout;  // 0: none
};
const ReelPicture kReel[picotam::kReelPictures] = {
    {{Symbol::Seven, Symbol::Cherry, Symbol::Bell}, picotam::kReelPayouts[0].change},
    {{Symbol::Seven, Symbol::Seven, Symbol::Seven}, picotam::kReelPayouts[1].change},
    {{Symbol::Cherry, Symbol::Lemon, Symbol::Star}, picotam::kReelPayouts[2].change},
    {{Symbol::Bomb, Symbol::Bomb, Symbol::Bomb}, picotam::kReelPayouts[3].change},
    {{Symbol::Bell, Symbol::Star, Symbol::Lemon}, picotam::kReelPayouts[4].change},
    {{Symbol::Cherry, Symbol::Cherry, Symbol::Cherry}, picotam::kReelPayouts[5].change},
    {{Symbol::Star, Symbol::Bell, Symbol::Cherry}, picotam::kReelPayouts[6].change},
    {{Symbol::Bell, Symbol::Bell, Symbol::Bell}, picotam::kReelPayouts[7].change},
    {{Symbol::Lemon, Symbol::Seven, Symbol::Star}, picotam::kReelPayouts[8].change},
};

// A plus has to be added for gains, while QString::number() already gives losses their minus: 30
// becomes "+30", -10 stays "-10" and 0 stays "0".
QString payoutText(int payout) { return payout > 0 ? "+" + QString::number(payout) : QString::number(payout); }

// The colours are tied to exact payouts. Any value without a case of its own, 0 among them, gets
// the dull default, so a new amount in the game's table needs a case here to stand out.
QRgb reelBackground(int payout)
{
    switch (payout) {
    case 30: return rgb(255, 206, 48);
    case 20: return rgb(255, 164, 196);
    case 10: return rgb(160, 226, 130);
    case -10: return rgb(62, 40, 70);
    default: return rgb(214, 208, 196);
    }
}

// Fills an area of 280 by 80 completely: three symbol cells of 64 pixels, 68 apart, and the payout
// in a tag on the right. drawReelStage() repeats the cell positions for its question marks, so the
// two must change together.
void reelPicture(QImage& img, int x, int y, const ReelPicture& r)
{
    const QRgb bg = reelBackground(r.payout);
    fill(img, QRect(x, y, 280, 80), bg);
    // Only the top payout gets stripes. Doubling py makes them steeper than 45 degrees, and they
    // are laid before the bevel so that the edge stays clean.
    if (r.payout == 30)
        for (int py = 0; py < 80; ++py)
            for (int px = 0; px < 280; ++px)
                if (((px + 2 * py) / 8) % 3 == 0)
                    put(img, x + px, y + py, pal::goldLight);
    bevel(img, QRect(x, y, 280, 80), lighter(bg, 0.5), darker(bg, 0.35), 2);
    for (int i = 0; i < 3; ++i) {
        // The last cell begins at x + 144 and ends at x + 207, two pixels short of the tag.
        const QRect cell(x + 8 + 68 * i, y + 8, 64, 64);
        roundRect(img, cell, 7, pal::ink);
        roundRect(img, cell.adjusted(1, 1, -1, -1), 6, r.payout < 0 ? rgb(236, 226, 236) : pal::white);
        reelSymbol(img, cell.adjusted(4, 4, -4, -4), r.s[i]);
    }
    const QRect tag(x + 210, y + 8, 64, 64);
    // A picture that pays nothing gets a grey 0 with a thinner outline, and the signed text below
    // is skipped.
    if (r.payout == 0) {
        stampCentered(img, pixText("0", 3, 3), tag, rgb(132, 128, 124), rgb(240, 236, 228), 1);
        return;
    }
    const Mask t = pixText(payoutText(r.payout), 3, 3, 2);
    if (r.payout > 0)
        stampCentered(img, t, tag, pal::red, pal::white, 2);
    else
        stampCentered(img, t, tag, rgb(150, 190, 255), pal::ink, 2);
}

// ---- plane launch ----

void launchPad(QImage& img, int x, int y)
{
    // The ring is made by covering a disc of radius 15 with one of 12.5 in the ground colour,
    // which leaves 2.5 pixels. That inner colour must stay equal to this fill, or the middle of
    // the pad shows as a spot.
    fill(img, QRect(x, y, 40, 40), rgb(74, 76, 90));
    frame(img, QRect(x, y, 40, 40), rgb(52, 54, 66));
    fill(img, QRect(x + 1, y + 1, 38, 1), rgb(104, 106, 122));
    disc(img, x + 20, y + 20, 15, pal::lit);
    disc(img, x + 20, y + 20, 12.5, rgb(74, 76, 90));
    fill(img, QRect(x + 12, y + 19, 16, 2), pal::lit);
    fill(img, QRect(x + 19, y + 12, 2, 16), pal::lit);
}

// The same reading of kPrizeChanges as in prizeTile(), but on a rounded badge that leaves the rest
// of its 40 by 40 cell untouched. On the plane sheet the see-through colour remains there.
void resultBadge(QImage& img, int x, int y, int f)
{
    const int change = picotam::kPrizeChanges[std::size_t(f)];
    const bool win = change > 0;
    const int amount = std::abs(change);
    const QRgb face = win ? pal::win : pal::lose;
    roundRect(img, QRect(x + 1, y + 5, 38, 30), 8, pal::ink);
    roundRect(img, QRect(x + 2, y + 6, 36, 28), 7, face);
    fill(img, QRect(x + 8, y + 8, 24, 2), lighter(face, 0.5));
    const Mask t = pixText(QString(win ? "+" : "-") + QString::number(amount), 2, 2, 1);
    stampOutlined(img, t, x + (40 - t.w) / 2, y + 13, win ? pal::red : pal::white, win ? pal::white : pal::ink, 1);
}

// All sizes are multiples of s, so one shape serves for every cloud. The shaded discs go first and
// the light ones over them, a little higher, which leaves shade along the underside.
void cloud(QImage& img, int x, int y, int s)
{
    const QRgb c = rgb(248, 250, 252), shade = rgb(206, 222, 244);
    disc(img, x + 2 * s, y + 1.6 * s, 1.2 * s, shade);
    disc(img, x + 3.6 * s, y + 1.3 * s, 1.3 * s, shade);
    disc(img, x + 1.9 * s, y + 1.3 * s, 1.1 * s, c);
    disc(img, x + 3.3 * s, y + 0.9 * s, 1.3 * s, c);
    disc(img, x + 4.8 * s, y + 1.5 * s, 0.9 * s, c);
    // The flat base is cut to whole pixels: for s = 9 it starts 13 right and 17 down and is 32 by
    // 5.
    fill(img, QRect(x + int(1.5 * s), y + int(1.9 * s), int(3.6 * s), int(0.6 * s)), shade);
}

// ---- high-low cards ----

enum class ButtonLook { Resting, Pressed, Lit };

// The answer k is 0 for higher, 1 for the same and 2 for lower, and it picks both the label and
// the sign at the left. Each look fills the full 80 by 40 area, so a pressed or lit button can be
// laid over a resting one.
void guessButton(QImage& img, int x, int y, int k, ButtonLook look)
{
    static const char* const labels[3] = {"たかい", "おなじ", "ひくい"};
    // The corners outside the rounded shape take this colour, which would otherwise be whatever
    // the image held before.
    fill(img, QRect(x, y, 80, 40), kFelt);
    roundRect(img, QRect(x, y, 80, 40), 7, pal::ink);
    // A pressed button moves its face, sign and label down by two pixels together, since cy and
    // the face rectangle both include this.
    const int sink = look == ButtonLook::Pressed ? 2 : 0;
    QRgb face = look == ButtonLook::Lit ? pal::lit : pal::cream;
    if (look == ButtonLook::Pressed)
        face = pal::creamDark;
    // At rest the face is three pixels shorter than the darker shape beneath it, which shows as a
    // thick lower edge. In the other looks the face reaches the bottom, so the button appears
    // pushed in.
    if (look == ButtonLook::Resting) {
        roundRect(img, QRect(x + 1, y + 1, 78, 38), 6, darker(pal::cream, 0.35));
        roundRect(img, QRect(x + 1, y + 1, 78, 35), 6, face);
        fill(img, QRect(x + 7, y + 3, 66, 1), pal::white);
    } else {
        roundRect(img, QRect(x + 1, y + 1, 78, 38), 6, darker(face, 0.25));
        roundRect(img, QRect(x + 1, y + 1 + sink, 78, 38 - sink), 6, face);
    }
    // This paints over the face from the branch above: a red shape, then the face inset by two
    // more pixels, which leaves a red rim.
    if (look == ButtonLook::Lit) {
        roundRect(img, QRect(x + 1, y + 1, 78, 38), 6, pal::red);
        roundRect(img, QRect(x + 3, y + 3, 74, 34), 5, face);
        sparkle(img, x + 73, y + 8, 2, pal::white);
        sparkle(img, x + 8, y + 31, 2, pal::white);
    }
    const int cy = y + 19 + sink;
    const QRgb arrow = k == 0 ? pal::red : k == 1 ? rgb(30, 150, 60) : rgb(40, 90, 210);
    if (k == 0) {
        // The ink shape is larger than the coloured one on every side, which gives the sign its
        // outline.
        polygon(img, QPolygonF({QPointF(x + 7, cy + 6), QPointF(x + 23, cy + 6), QPointF(x + 15, cy - 7)}), pal::ink);
        polygon(img, QPolygonF({QPointF(x + 9, cy + 5), QPointF(x + 21, cy + 5), QPointF(x + 15, cy - 5)}), arrow);
    } else if (k == 1) {
        fill(img, QRect(x + 8, cy - 5, 15, 5), pal::ink);
        fill(img, QRect(x + 8, cy + 2, 15, 5), pal::ink);
        fill(img, QRect(x + 9, cy - 4, 13, 3), arrow);
        fill(img, QRect(x + 9, cy + 3, 13, 3), arrow);
    } else {
        polygon(img, QPolygonF({QPointF(x + 7, cy - 6), QPointF(x + 23, cy - 6), QPointF(x + 15, cy + 7)}), pal::ink);
        polygon(img, QPolygonF({QPointF(x + 9, cy - 5), QPointF(x + 21, cy - 5), QPointF(x + 15, cy + 5)}), arrow);
    }
    const Mask t = jpText(QString::fromUtf8(labels[k]), 16, true);
    // The label is centred in the 50 pixels from x + 27, clear of the sign, which ends near x +
    // 23.
    const int tx = x + 27 + (50 - t.w) / 2, ty = cy - t.h / 2;
    if (look == ButtonLook::Lit)
        stampOutlined(img, t, tx, ty, pal::red, pal::white, 1);
    else
        stamp(img, t, tx, ty, look == ButtonLook::Pressed ? darker(pal::creamDark, 0.6) : pal::ink);
}

}  // namespace

// ================================================================ borg1

QImage drawRingAndTrack()
{
    // Two stages of 320 by 360 stand side by side, the ring at 0 and the track at 320, with a
    // strip of 40-pixel tiles below from row 360.
    QImage img(640, 400, QImage::Format_RGB32);
    img.fill(pal::neutral);

    // Ring roulette.
    const QRgb ringAccent = pal::game[1];
    backdrop(img, 0, ringAccent);
    header(img, "ルーレット", lighter(ringAccent, 0.3), 0);
    // The ring covers columns 20 to 299 and rows 41 to 200. This lies one pixel further out on
    // each side and makes its outer line as thick as those between the tiles.
    fill(img, QRect(19, 40, 282, 162), pal::ink);
    for (int p = 0; p < 18; ++p)
        plainTile(img, ringField(p).x(), ringField(p).y());
    // Exactly the hole inside the ring: the fields end at column 59 and row 80 and begin again at
    // 260 and 161.
    sunkenPanel(img, QRect(60, 81, 200, 80), darker(ringAccent, 0.2), 2);
    for (int i = 0; i < 9; ++i) {  // bulbs around the inner panel
        // The upper and lower rows are lit in opposite turn, so a lit bulb faces a dark one.
        bulb(img, 68 + 22 * i, 85, i % 2 == 0);
        bulb(img, 68 + 22 * i, 153, i % 2 == 1);
    }
    panel(img, QRect(127, 107, 68, 28), pal::red, 2);
    pixCaption(img, "START", QRect(127, 107, 68, 27), 2, pal::white, pal::redDark);
    caption(img, "おしてね！", QRect(60, 135, 200, 20), 12, pal::white, darker(ringAccent, 0.6));
    prizeLegend(img, 0, 220, ringAccent);
    caption(img, "とまったマスで てんが きまるよ", QRect(0, 330, 320, 24), 12, pal::white, darker(ringAccent, 0.6));

    // Dice track.
    const QRgb trackAccent = pal::game[6];
    backdrop(img, 320, trackAccent);
    header(img, "すごろく", lighter(trackAccent, 0.3), 320);
    fill(img, QRect(320 + 19, 40, 282, 162), pal::ink);
    for (int n = 1; n <= 11; ++n)
        plainTile(img, 320 + trackField(n).x(), trackField(n).y());
    startPanel(img, 320 + 220, 41, false);
    goalPanel(img, 320 + 20, 41, false);
    // Fills the gap in the top row between the goal, which ends at 99, and the start, which begins
    // at 220.
    fill(img, QRect(320 + 100, 41, 120, 40), darker(trackAccent, 0.45));
    caption(img, "ゴールをめざせ", QRect(320 + 100, 41, 120, 40), 14, pal::white, darker(trackAccent, 0.7));
    sunkenPanel(img, QRect(320 + 60, 81, 200, 80), kDiceTable, 2);
    // Flattens the inside of the panel to the plain table colour, leaving its two-pixel edge, so
    // that the square behind the die does not stand out.
    fill(img, QRect(320 + 62, 83, 196, 76), kDiceTable);
    dieFace(img, QRect(320 + 140, 100, 40, 40), 1, kDiceTable);
    caption(img, "サイコロをクリック", QRect(320 + 60, 141, 200, 18), 12, pal::white, darker(kDiceTable, 0.5));
    prizeLegend(img, 320, 220, trackAccent);
    caption(img, "ゴールまで すすもう！", QRect(320, 330, 320, 24), 12, pal::white, darker(trackAccent, 0.6));

    // The small pictures along the bottom.
    markerTile(img, 0, 360);
    plainTile(img, 40, 360);
    // Tiles 80 to 280 follow the order of kPrizeChanges, so entry f is found at 80 + 40 * f. The
    // goal panel begins right after the last one, at 320.
    for (int f = 0; f < 6; ++f)
        prizeTile(img, 80 + 40 * f, 360, f);
    goalPanel(img, 320, 360, true);
    startPanel(img, 400, 360, true);
    return img;
}

// ================================================================ borg2

QImage drawJanken()
{
    // The stage takes the left 320 columns; at 320 and 400 stand the chosen and the lost hands,
    // one row of 80 pixels for each hand.
    QImage img(480, 360, QImage::Format_RGB32);
    img.fill(pal::neutral);
    const QRgb accent = pal::game[2];
    backdrop(img, 0, accent);
    header(img, "じゃんけん", lighter(accent, 0.3), 0);
    const QRgb shadow = darker(accent, 0.65);

    // The opponent, hidden until the judgement.
    panel(img, QRect(120, 41, 80, 80), rgb(70, 74, 100), 2);
    for (int py = 44; py < 118; ++py)
        for (int px = 123; px < 197; ++px)
            if (((px + py) / 3) % 4 == 0)
                put(img, px, py, rgb(84, 88, 118));
    pixCaption(img, "?", QRect(120, 41, 80, 80), 6, pal::lit, pal::ink);
    caption(img, "あいて", QRect(20, 61, 96, 40), 16, pal::white, shadow);
    pixCaption(img, "VS", QRect(204, 61, 96, 40), 3, pal::gold, pal::ink);

    static const char* const names[3] = {"グー", "チョキ", "パー"};
    // The middle hand lines up with the opponent's panel at 120, and the gaps between the panels
    // are 19 pixels.
    const int lefts[3] = {21, 120, 219};
    for (int h = 0; h < 3; ++h) {
        handPanel(img, lefts[h], 127, h, HandPanel::Resting);
        caption(img, QString::fromUtf8(names[h]), QRect(lefts[h], 209, 80, 18), 14, pal::white, shadow);
        const QRect tag(lefts[h] + 8, 230, 64, 22);
        roundRect(img, tag, 6, pal::ink);
        roundRect(img, tag.adjusted(1, 1, -1, -1), 5, pal::gold);
        fill(img, QRect(tag.left() + 5, tag.top() + 2, tag.width() - 10, 1), pal::goldLight);
        // Gives 10, 20 and 30 for the three hands. The amounts are worked out here and not taken
        // from a table of the game, so a change of the points has to be made here as well.
        const Mask n = pixText(QString::number(10 * (h + 1)), 2, 2, 1);
        const Mask unit = jpText("てん", 12, false);
        // Number and unit are centred as one group with three pixels between them; centring each
        // alone would make them overlap.
        const int total = n.w + 3 + unit.w;
        const int nx = tag.left() + (tag.width() - total) / 2;
        stamp(img, n, nx, tag.top() + 4, pal::redDark);
        // QRect::bottom() is the last row inside the tag, 251 here, so the unit ends on row 247
        // whatever its height.
        stamp(img, unit, nx + n.w + 3, tag.bottom() - 3 - unit.h, pal::redDark);
    }
    caption(img, "てを えらんでね！", QRect(0, 262, 320, 28), 16, pal::lit, shadow);
    caption(img, "かち: てんが ふえる  まけ: へる", QRect(0, 296, 320, 20), 12, pal::white, shadow);
    caption(img, "あいこ: もういちど", QRect(0, 318, 320, 20), 12, pal::white, shadow);

    for (int h = 0; h < 3; ++h) {
        handPanel(img, 320, 80 * h, h, HandPanel::Chosen);
        handPanel(img, 400, 80 * h, h, HandPanel::Lost);
    }
    return img;
}

// ================================================================ borg3

QImage drawReelStage()
{
    QImage img(320, 400, QImage::Format_RGB32);
    img.fill(pal::neutral);
    const QRgb accent = pal::game[3];
    backdrop(img, 0, accent);
    header(img, "スロット", lighter(accent, 0.35), 0);
    const QRgb shadow = darker(accent, 0.65);

    // The reel window in a gold bezel; before a spin it shows three question marks.
    fill(img, QRect(12, 58, 294, 94), pal::ink);
    fill(img, QRect(13, 59, 292, 92), pal::gold);
    bevel(img, QRect(13, 59, 292, 92), pal::goldLight, pal::goldDark, 2);
    for (int i = 0; i < 13; ++i)
        bulb(img, 22 + 22 * i, 60, i % 2 == 0);
    for (int i = 0; i < 13; ++i)
        bulb(img, 22 + 22 * i, 147, i % 2 == 1);
    fill(img, QRect(18, 64, 282, 82), pal::ink);
    // The opening is 280 by 80, the size of one picture from drawReelPictures(), and starts at
    // (19, 65). The question marks and the text on the right use the offsets of reelPicture(), so
    // a picture laid here covers them in place.
    fill(img, QRect(19, 65, 280, 80), rgb(40, 30, 60));
    for (int i = 0; i < 3; ++i) {
        const QRect cell(19 + 8 + 68 * i, 65 + 8, 64, 64);
        roundRect(img, cell, 7, pal::ink);
        roundRect(img, cell.adjusted(1, 1, -1, -1), 6, rgb(70, 56, 100));
        pixCaption(img, "?", cell, 5, pal::lit, pal::ink);
    }
    caption(img, "そろえて", QRect(19 + 210, 73, 66, 30), 12, pal::white, pal::ink);
    caption(img, "あたり！", QRect(19 + 210, 105, 66, 30), 12, pal::lit, pal::ink);

    panel(img, QRect(123, 165, 68, 28), pal::red, 2);
    pixCaption(img, "START", QRect(123, 165, 68, 27), 2, pal::white, pal::redDark);

    // The payout table.
    const QRect table(24, 204, 272, 146);
    sunkenPanel(img, table, darker(accent, 0.45), 2);
    // Indexes into kReel, chosen because these are the pictures with three equal symbols; the
    // gains come first and the bombs last.
    const int rows[4] = {1, 5, 7, 3};
    for (int i = 0; i < 4; ++i) {
        const ReelPicture& r = kReel[rows[i]];
        // The rows start at 212, 238, 264 and 290. The last ends at row 313, just above the
        // caption at 316.
        const int y = 212 + 26 * i;
        for (int j = 0; j < 3; ++j) {
            const QRect cell(44 + 26 * j, y, 24, 24);
            roundRect(img, cell, 4, pal::ink);
            roundRect(img, cell.adjusted(1, 1, -1, -1), 3, pal::white);
            reelSymbol(img, cell.adjusted(1, 1, -1, -1), r.s[0]);
        }
        const Mask t = pixText(payoutText(r.payout), 2, 2, 2);
        stampOutlined(img, t, 232 - t.w / 2, y + 5, r.payout > 0 ? pal::lit : rgb(150, 190, 255), pal::ink, 1);
        fill(img, QRect(130, y + 11, 60, 2), lighter(accent, 0.3));
    }
    // Fixed text: it holds only while the five pictures left out of the table pay 0 in
    // kReelPayouts.
    caption(img, "ほかは 0てん", QRect(24, 316, 272, 30), 12, pal::white, shadow);

    // Face v + 1 is at 40 * v, so a throw of 4 is found at column 120. The two cells left over are
    // filled with the same table colour.
    for (int v = 0; v < 6; ++v)
        dieFace(img, QRect(40 * v, 360, 40, 40), v + 1, kDiceTable);
    fill(img, QRect(240, 360, 80, 40), kDiceTable);
    return img;
}

QImage drawReelPictures()
{
    // The image starts out uninitialized and is not filled, which works because the nine pictures
    // of 80 rows cover all 720. Picture a begins at row 80 * a, in the order of kReel.
    QImage img(280, 720, QImage::Format_RGB32);
    for (int a = 0; a < 9; ++a)
        reelPicture(img, 0, 80 * a, kReel[a]);
    return img;
}

// ================================================================ borg4

QImage drawPlaneStage()
{
    QImage img(320, 440, QImage::Format_RGB32);
    // Format_RGB32 keeps no alpha, so see-through is a plain colour here. It must be laid before
    // anything else, since the badges and planes do not fill their cells.
    img.fill(pal::transparent);
    header(img, "ひこうき", lighter(pal::game[4], 0.35), 0);
    gradient(img, QRect(0, 40, 320, 240), rgb(56, 120, 228), rgb(176, 218, 255), 6);
    cloud(img, 20, 70, 9);
    cloud(img, 200, 110, 11);
    cloud(img, 110, 180, 7);
    cloud(img, 250, 210, 6);
    // Hills on the horizon, then grass and the apron with seven launch pads.
    for (int x = 0; x < 320; ++x) {
        // Two waves of different length keep the skyline from repeating visibly. At x = 0 the
        // height is 10 + 0 + 4.2, cut to 14, so the column runs from row 266 to 279 with the
        // lighter pixel on its top row.
        const double h = 10 + 8 * std::sin(x / 23.0) + 5 * std::sin(x / 9.0 + 1);
        fill(img, QRect(x, 280 - int(h), 1, int(h)), rgb(70, 150, 90));
        put(img, x, 280 - int(h), rgb(110, 190, 120));
    }
    fill(img, QRect(0, 280, 320, 14), rgb(86, 170, 70));
    for (int x = 0; x < 320; x += 4)
        put(img, x + ((x / 4) % 2), 284 + (x / 4) % 3 * 3, rgb(120, 200, 90));
    fill(img, QRect(0, 294, 320, 66), rgb(100, 102, 116));
    fill(img, QRect(0, 294, 320, 2), rgb(140, 142, 156));
    fill(img, QRect(0, 300, 320, 2), pal::lit);
    fill(img, QRect(0, 346, 320, 2), pal::lit);
    for (int x = 4; x < 320; x += 24)
        fill(img, QRect(x, 352, 12, 3), pal::white);
    for (int k = 0; k < 7; ++k)
        launchPad(img, 20 + 40 * k, 304);
    caption(img, "ひこうきを えらんでね", QRect(0, 240, 320, 24), 14, pal::white, rgb(40, 80, 160));

    // The tiles: white is see-through when they are drawn.
    fill(img, QRect(0, 360, 320, 80), pal::transparent);
    plane(img, QRect(0, 360, 40, 40), 0);
    plane(img, QRect(40, 360, 40, 40), 1);
    launchPad(img, 240, 360);
    for (int f = 0; f < 5; ++f)
        resultBadge(img, 40 * f, 400, f);
    return img;
}

QImage drawWork()
{
    // A blank 40 by 40 picture in the neutral colour; nothing is drawn on it.
    QImage img(40, 40, QImage::Format_RGB32);
    img.fill(pal::neutral);
    return img;
}

// ================================================================ borg5

QImage drawHighLow()
{
    // The table takes the left 320 columns. To its right are the six cards in two rows of three,
    // and below them the pressed and lit buttons.
    QImage img(560, 360, QImage::Format_RGB32);
    img.fill(kFelt);
    const QRgb accent = pal::game[5];
    header(img, "ハイ＆ロー", lighter(accent, 0.3), 0);
    // The felt with a faint weave and a gold rail round the table.
    for (int y = 40; y < 360; ++y)
        for (int x = 0; x < 320; ++x)
            put(img, x, y, (x + 2 * y) % 7 == 0 ? darker(kFelt, 0.12) : kFelt);
    frame(img, QRect(6, 44, 308, 310), pal::goldDark);
    frame(img, QRect(7, 45, 306, 308), pal::gold);
    const QRgb shadow = darker(kFelt, 0.6);

    caption(img, "いまの カード", QRect(11, 50, 100, 20), 12, pal::white, shadow);
    caption(img, "つぎの カード", QRect(209, 50, 100, 20), 12, pal::white, shadow);
    // An empty place for the current card, as large as a card. It and the card back at 219 both
    // keep 21 pixels from the sides of the stage.
    roundRect(img, QRect(21, 72, 80, 120), 7, darker(kFelt, 0.3));
    cardBack(img, QRect(219, 72, 80, 120), kFelt);
    for (int k = 0; k < 3; ++k)
        guessButton(img, 120, 68 + 44 * k, k, ButtonLook::Resting);

    caption(img, "つぎの カードは", QRect(10, 206, 300, 24), 16, pal::white, shadow);
    caption(img, "たかい？ おなじ？ ひくい？", QRect(10, 230, 300, 24), 16, pal::lit, shadow);
    {
        const Mask order = pixText("1 2 3 4 5 6", 2, 2, 2);
        stampCentered(img, order, QRect(10, 262, 300, 22), pal::white, pal::ink, 1);
        caption(img, "ひくい", QRect(16, 284, 80, 20), 12, rgb(140, 190, 255), shadow);
        caption(img, "たかい", QRect(224, 284, 80, 20), 12, pal::redLight, shadow);
        fill(img, QRect(96, 293, 128, 2), pal::white);
        polygon(img, QPolygonF({QPointF(224, 289), QPointF(230, 294), QPointF(224, 299)}), pal::white);
    }
    {
        // These amounts are written out and not read from the game, so they have to be kept in
        // step with it by hand.
        const Mask plus = pixText("+30", 2, 2, 1), minus = pixText("-10", 2, 2, 1);
        caption(img, "あたり", QRect(30, 314, 70, 26), 14, pal::lit, shadow);
        stampOutlined(img, plus, 100, 320, pal::lit, pal::ink, 1);
        caption(img, "はずれ", QRect(170, 314, 70, 26), 14, rgb(170, 200, 255), shadow);
        stampOutlined(img, minus, 240, 320, rgb(170, 200, 255), pal::ink, 1);
    }

    for (int v = 0; v < 6; ++v)
        cardFace(img, QRect(320 + 80 * (v % 3), 120 * (v / 3), 80, 120), v + 1, kFelt);
    for (int k = 0; k < 3; ++k) {
        guessButton(img, 400, 240 + 40 * k, k, ButtonLook::Pressed);
        guessButton(img, 480, 240 + 40 * k, k, ButtonLook::Lit);
    }
    fill(img, QRect(320, 240, 80, 120), kFelt);
    return img;
}

}  // namespace assetgen
