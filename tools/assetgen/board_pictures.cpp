// The hammer board: the tower with its six slots and the puck column, the
// score and hit windows, the power meter; its faces, meter frames and puck;
// and the sheet of seven-segment digits.
#include "assetgen/motifs.h"
#include "assetgen/pictures.h"

#include <array>
#include <utility>

using namespace art;

namespace assetgen {

namespace {

const char* const kInstructionText = "ボタンを押して、ハンマーで打て！";

const char* const kFaceLabels[7] = {"はずれ",   "ルーレット", "じゃんけん", "スロット",
                                    "ひこうき", "ハイ＆ロー", "すごろく"};

// The lit miss: clearly lit, but in a cold, pale blue beside the prizes'
// festive yellow.
constexpr QRgb kMissLit = rgb(164, 192, 232);
constexpr QRgb kMissLitLight = rgb(206, 222, 246);

// The tower's geometry on the board.
constexpr int kSlotLeft = 27, kSlotRight = 187, kSlotTop = 54, kSlotBottom = 294;
constexpr int kRailLeft = 193, kRailTop = 41, kRailBottom = 334;

// A tiny generator for scattering stars: the same picture on every run.
struct Lcg {
    unsigned state;
    int next(int n)
    {
        state = state * 1103515245u + 12345u;
        return int((state >> 16) % unsigned(n));
    }
};

void puck(QImage& img, int x, int y)
{
    roundRect(img, QRect(x + 4, y + 8, 32, 24), 6, pal::ink);
    roundRect(img, QRect(x + 5, y + 9, 30, 22), 5, pal::redDark);
    roundRect(img, QRect(x + 5, y + 9, 29, 20), 5, pal::red);
    fill(img, QRect(x + 9, y + 11, 21, 2), pal::redLight);
    star(img, QPointF(x + 20, y + 20.5), 7.5, 3.2, pal::gold, pal::ink);
}

// The foot of the board: "press [the button], then strike", in white on a
// dark band between two rows of the plinth's stripes. The button is shown
// as it looks (its glyph at half size) and pointed at by an arrow at the
// band's end, up and right towards it; the mallet's word is in its red.
void instructions(QImage& img)
{
    const QRect& r = kBoardInstructions;
    fill(img, r, pal::ink);
    const QRect inner = r.adjusted(1, 1, -1, -1);
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            put(img, x, y, ((x + y) / 6) % 2 ? pal::white : pal::red);
    const QRect band = inner.adjusted(0, 3, 0, -3);
    fill(img, QRect(band.left(), band.top() - 1, band.width(), 1), pal::ink);
    fill(img, QRect(band.left(), band.bottom() + 1, band.width(), 1), pal::ink);
    fill(img, band, pal::header);
    const QString text = QString::fromUtf8(kInstructionText);
    const Mask words = jpText(text, 12);
    // The columns of the line a word takes: from where it starts to where its
    // last stroke ends (the line and every prefix start at the same stroke).
    auto columns = [&](const QString& word) {
        const int at = int(text.indexOf(word));
        const int end = jpText(text.left(at + word.size()), 12).w;
        const int start = at == 0 ? 0 : jpText(text.left(at + 1), 12).w - jpText(word.left(1), 12).w;
        return std::pair<int, int>(start, end);
    };
    const auto hammer = columns(QString::fromUtf8("ハンマー"));
    const QSize mini(23, 15), arrow(13, 13);
    const int gap = 3;
    const int width = mini.width() + gap + words.w + gap + arrow.width();
    const int x0 = band.left() + (band.width() - width) / 2;
    cascade(img, QPoint(x0, band.top() + (band.height() - mini.height()) / 2), QSize(11, 7), QPoint(3, 2));
    const int lx = x0 + mini.width() + gap, ly = band.top() + (band.height() - words.h) / 2;
    stamp(img, words, lx + 1, ly + 1, pal::ink);
    stamp(img, words, lx, ly,
          [&](int mx, int) { return mx >= hammer.first && mx < hammer.second ? pal::redLight : pal::white; });
    // The arrow, in the button's pink: a shaft from the lower left and a
    // head at the upper right, outlined in ink.
    const QPointF tail(lx + words.w + gap + 1.5, band.bottom() - 1.5),
        tip(tail.x() + arrow.width() - 3, tail.y() - arrow.height() + 3);
    const QPolygonF head({tip, QPointF(tip.x() - 7, tip.y()), QPointF(tip.x(), tip.y() + 7)});
    line(img, tail, tip + QPointF(-1.5, 1.5), 4, kCascadeInk);
    polygon(img, head.translated(1, -1), kCascadeInk);
    polygon(img,
            QPolygonF({tip + QPointF(1, -1), QPointF(tip.x() - 8, tip.y() - 1), QPointF(tip.x() + 1, tip.y() + 8)}),
            kCascadeInk);
    line(img, tail, tip + QPointF(-1.5, 1.5), 2, kCascadePink);
    polygon(img, head, kCascadePink);
}

}  // namespace

QRgb railColour(int x)
{
    static const std::array<QRgb, 40> profile = [] {
        std::array<QRgb, 40> p{};
        const QRgb groove = rgb(36, 34, 52);
        for (int i = 0; i < 40; ++i)
            p[size_t(i)] = pal::steel;
        p[0] = p[39] = pal::ink;
        p[1] = p[38] = pal::steelDark;
        p[4] = p[5] = pal::steelLight;
        p[6] = lighter(pal::steel, 0.3);
        p[15] = p[24] = pal::steelDark;
        for (int i = 16; i < 24; ++i)
            p[size_t(i)] = groove;
        p[17] = rgb(60, 58, 80);
        p[33] = p[34] = darker(pal::steel, 0.15);
        p[35] = p[36] = p[37] = darker(pal::steel, 0.28);
        return p;
    }();
    return profile[size_t(x)];
}

void drawMeterFrame(QImage& img, int x, int y, int k)
{
    static const QRgb levels[7] = {0,
                                   rgb(64, 220, 64),
                                   rgb(160, 232, 40),
                                   rgb(244, 230, 40),
                                   rgb(255, 170, 30),
                                   rgb(255, 104, 30),
                                   rgb(255, 40, 40)};
    fill(img, QRect(x, y, 40, 40), pal::segBack);
    for (int j = 1; j <= 6; ++j) {
        const int w = 12 + 4 * j;
        const QRect seg(x + (40 - w) / 2, y + 39 - 6 * j, w, 5);
        const bool on = j <= k;
        const QRgb c = k == 6 ? levels[6] : levels[j];
        if (on) {
            fill(img, seg, c);
            fill(img, QRect(seg.left(), seg.top(), seg.width(), 1), lighter(c, 0.55));
            fill(img, QRect(seg.left(), seg.bottom(), seg.width(), 1), darker(c, 0.25));
        } else {
            fill(img, seg, mix(pal::segBack, levels[j], 0.22));
        }
    }
    if (k == 6) {  // full power: hot sparks round the top
        sparkle(img, x + 4, y + 5, 2, pal::litLight);
        sparkle(img, x + 35, y + 5, 2, pal::litLight);
    }
}

void drawFace(QImage& img, int x, int y, int f, bool lit)
{
    const QRgb accent = pal::game[f];
    const QRect r(x, y, 160, 40);
    // A prize lights up in festive yellow; a miss in a cold, pale blue.
    const bool miss = f == 0;
    const QRgb litFace = miss ? kMissLit : pal::lit, litRays = miss ? kMissLitLight : pal::litLight;
    const QRgb face = lit ? litFace : accent;
    fill(img, r, face);
    if (lit) {
        for (int py = 0; py < 40; ++py)  // light rays
            for (int px = 0; px < 160; ++px)
                if (((px + 2 * py) / 6) % 3 == 0)
                    put(img, x + px, y + py, litRays);
        frame(img, r.adjusted(1, 1, -1, -1), accent, 3);
        frame(img, r.adjusted(4, 4, -4, -4), darker(accent, 0.3), 1);
    } else {
        fill(img, QRect(x, y, 160, 1), lighter(accent, 0.55));
        fill(img, QRect(x, y + 1, 160, 1), lighter(accent, 0.3));
        fill(img, QRect(x, y, 1, 39), lighter(accent, 0.4));
        fill(img, QRect(x + 159, y, 1, 39), darker(accent, 0.35));
        fill(img, QRect(x, y + 38, 160, 1), darker(accent, 0.35));
    }
    fill(img, QRect(x, y + 39, 160, 1), pal::ink);  // the line between two slots
    // The icon on its plate.
    roundRect(img, QRect(x + 5, y + 4, 32, 32), 7, pal::ink);
    roundRect(img, QRect(x + 6, y + 5, 30, 30), 6, lit ? pal::white : lighter(accent, 0.75));
    gameIcon(img, QRect(x + 6, y + 5, 30, 30), f);
    // The label.
    const Mask label = jpText(QString::fromUtf8(kFaceLabels[f]), 16, true);
    const QRect box(x + 40, y + 2, 116, 36);
    const int lx = box.left() + (box.width() - label.w) / 2, ly = box.top() + (box.height() - label.h) / 2;
    if (lit && miss) {  // no sparkle for a miss
        stamp(img, label, lx + 1, ly + 1, darker(kMissLit, 0.45));
        stampOutlined(img, label, lx, ly, pal::white, pal::ink, 1);
    } else if (lit) {
        stampOutlined(img, label, lx, ly, pal::red, pal::white, 1);
        sparkle(img, x + 150, y + 10, 3, pal::white);
        sparkle(img, x + 44, y + 30, 2, pal::white);
    } else {
        stamp(img, label, lx + 1, ly + 1, darker(accent, 0.5));
        stampOutlined(img, label, lx, ly, pal::white, pal::ink, 1);
    }
}

QImage drawDigitSheet()
{
    QImage img(132, 40, QImage::Format_RGB32);
    img.fill(pal::segBack);
    for (int d = 0; d <= 10; ++d) {
        const int digit = d == 10 ? -1 : d;  // the spare place right of 9: unlit
        sevenSegment(img, 12 * d, 0, digit, pal::segOn, pal::segOff);
        sevenSegment(img, 12 * d, 20, digit, pal::segNegOn, pal::segNegOff);
    }
    return img;
}

QImage drawBoard()
{
    QImage img(320, 360, QImage::Format_RGB32);
    gradient(img, QRect(0, 40, 320, 320), pal::night, pal::nightLow, 6);
    Lcg rnd{7};
    for (int i = 0; i < 90; ++i) {
        const int sx = rnd.next(320), sy = 42 + rnd.next(316);
        put(img, sx, sy, i % 5 == 0 ? pal::litLight : lighter(pal::nightLow, 0.45));
    }
    header(img, QString(), 0);
    // The title in the bar, right of the bell.
    {
        const Mask t = jpText("ピコタム", 18, true);
        const int tx = 242 + (78 - t.w) / 2, ty = (38 - t.h) / 2;
        stamp(img, t, tx + 1, ty + 2, pal::redDark);
        stampOutlined(img, t, tx, ty, 0, pal::ink, 1);
        stamp(img, t, tx, ty, [&](int, int my) { return my < t.h / 2 ? pal::goldLight : pal::gold; });
    }

    // The tower: the slot frame, the puck column, its right edge and bulbs.
    fill(img, QRect(20, 47, 174, 254), pal::ink);
    fill(img, QRect(21, 48, 172, 252), pal::gold);
    bevel(img, QRect(21, 48, 172, 252), pal::goldLight, pal::goldDark, 1);
    fill(img, QRect(kSlotLeft - 1, kSlotTop - 1, kSlotRight - kSlotLeft + 2, kSlotBottom - kSlotTop + 2), pal::ink);
    for (int i = 1; i <= 6; ++i)  // the slots hold their faces from the start; plain panels underneath
        fill(img, QRect(kSlotLeft, 40 * i + 14, 160, 39), pal::steelDark);
    fill(img, QRect(233, kRailTop, 7, kRailBottom - kRailTop), pal::gold);
    fill(img, QRect(233, kRailTop, 1, kRailBottom - kRailTop), pal::goldLight);
    fill(img, QRect(238, kRailTop, 1, kRailBottom - kRailTop), pal::goldDark);
    fill(img, QRect(239, kRailTop - 1, 1, kRailBottom - kRailTop + 1), pal::ink);
    for (int y = kRailTop; y < kRailBottom; ++y)
        for (int x = 0; x < 40; ++x)
            put(img, kRailLeft + x, y, railColour(x));
    fill(img, QRect(192, kRailTop - 1, 48, 1), pal::ink);
    for (int i = 0; i < 25; ++i) {
        const int by = 52 + 10 * i;
        if (by + 4 <= 298) {
            bulb(img, 22, by, i % 2 == 0);
            bulb(img, 188, by, i % 2 == 1);
        }
        if (i < 29 && by + 4 <= kRailBottom)
            bulb(img, 234, by, i % 2 == 0);
    }
    for (int i = 0; i < 16; ++i)
        bulb(img, 29 + 10 * i, 49, i % 2 == 1);
    for (int i = 0; i < 16; ++i)
        bulb(img, 29 + 10 * i, 295, i % 2 == 0);
    // Strength numbers beside the slots: the top slot takes the hardest strike.
    for (int i = 1; i <= 6; ++i) {
        const Mask n = pixText(QString::number(7 - i), 2, 2, 0);
        stampOutlined(img, n, 6, 40 * i + 14 + 13, i == 1 ? pal::redLight : pal::goldLight, pal::ink, 1);
    }

    // The bell at the top of the column.
    fill(img, QRect(208, 30, 27, 11), pal::ink);
    fill(img, QRect(209, 31, 25, 9), pal::steelDark);
    fill(img, QRect(209, 31, 25, 2), pal::steel);
    bell(img, QRect(208, 1, 30, 30));

    // The base: a flat sign with the game's name under the slots, and along the
    // foot of the board the line that tells a newcomer what to do.
    fill(img, QRect(20, 300, 174, 34), pal::ink);
    fill(img, QRect(21, 301, 172, 32), pal::header);
    frame(img, QRect(23, 303, 168, 28), pal::goldDark);
    {
        const Mask t = jpText("ちからだめし", 18, true);
        const int tx = 20 + (174 - t.w) / 2, ty = 300 + (34 - t.h) / 2;
        stampOutlined(img, t, tx, ty, 0, pal::ink, 1);
        stamp(img, t, tx, ty, [&](int, int my) { return my < t.h / 2 ? pal::goldLight : pal::gold; });
        for (const int sx : {tx - 14, tx + t.w + 13})
            sparkle(img, sx, 316, 2, pal::gold);
    }
    instructions(img);

    // The right-hand panel: hit count, a mallet, the power meter and the button's place.
    {
        const Mask hit = pixText("HIT", 2, 2, 2);
        const int hx = 282 - hit.w / 2;
        stamp(img, hit, hx + 1, 42, pal::goldDark);
        stamp(img, hit, hx, 41, [](int, int my) { return my < 6 ? pal::goldLight : pal::gold; });
    }
    digitWindow(img, kHitDigits, 2);
    mallet(img, QPointF(281, 112), 28, 0.9);
    {
        const Mask power = pixText("POWER", 2, 2, 1);
        const int px = 280 - power.w / 2;
        stamp(img, power, px + 1, 216, pal::goldDark);
        stamp(img, power, px, 215, [](int, int my) { return my < 6 ? pal::goldLight : pal::gold; });
    }
    fill(img, QRect(256, 233, 48, 48), pal::ink);
    fill(img, QRect(257, 234, 46, 46), pal::gold);
    bevel(img, QRect(257, 234, 46, 46), pal::goldLight, pal::goldDark, 1);
    bevel(img, QRect(259, 236, 42, 42), pal::goldDark, pal::goldLight, 1);
    drawMeterFrame(img, 260, 237, 0);
    sunkenPanel(img, QRect(248, 292, 64, 49), rgb(70, 60, 130), 2);
    return img;
}

QImage drawBoardParts()
{
    QImage img(320, 360, QImage::Format_RGB32);
    img.fill(pal::neutral);
    for (int k = 1; k <= 6; ++k)
        drawMeterFrame(img, 40 * k - 40, 0, k);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            put(img, 240 + x, y, railColour(x));
            put(img, 280 + x, y, railColour(x));
        }
    puck(img, 280, 0);
    for (int f = 0; f <= 6; ++f) {
        drawFace(img, 0, 40 * f + 40, f, false);
        drawFace(img, 160, 40 * f + 40, f, true);
    }
    return img;
}

}  // namespace assetgen
