// The pictures stored in the program: the splash title, the two button
// glyphs and the window icon.
#include "assetgen/motifs.h"
#include "assetgen/pictures.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

using namespace art;

namespace assetgen {

namespace {

constexpr QRgb kGlyphGrey = rgb(204, 204, 204);  // see-through on the buttons

// The icon keeps to the sixteen standard colours; these are the ones it uses.
namespace vga {
constexpr QRgb black = rgb(0, 0, 0), olive = rgb(128, 128, 0), navy = rgb(0, 0, 128), silver = rgb(192, 192, 192),
               grey = rgb(128, 128, 128), red = rgb(255, 0, 0), yellow = rgb(255, 255, 0), fuchsia = rgb(255, 0, 255),
               white = rgb(255, 255, 255);
}  // namespace vga

}  // namespace

QImage drawSplash()
{
    QImage img(400, 200, QImage::Format_RGB32);
    gradient(img, QRect(0, 0, 400, 170), rgb(40, 24, 100), rgb(236, 108, 96), 8);
    // Stars in the upper sky.
    unsigned seed = 11;
    for (int i = 0; i < 60; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int x = int((seed >> 16) % 400u);
        seed = seed * 1103515245u + 12345u;
        const int y = int((seed >> 16) % 80u);
        put(img, x, y, i % 4 ? rgb(200, 190, 255) : pal::litLight);
    }
    // Fairground lights along the ground, the stage below.
    fill(img, QRect(0, 168, 400, 32), pal::ink);
    for (int y = 170; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            put(img, x, y, ((x + y) / 8) % 2 ? pal::white : pal::red);
    fill(img, QRect(0, 170, 400, 3), pal::goldDark);
    for (int x = 6; x < 400; x += 14)
        bulb(img, x, 164, (x / 14) % 2 == 0);

    // The strength tester: a gold frame round six coloured slots, the puck
    // column with the puck high up, the bell on top.
    fill(img, QRect(34, 46, 74, 124), pal::ink);
    fill(img, QRect(35, 47, 72, 122), pal::gold);
    bevel(img, QRect(35, 47, 72, 122), pal::goldLight, pal::goldDark, 1);
    for (int i = 0; i < 6; ++i) {
        const QRect slot(40, 52 + 19 * i, 40, 18);
        fill(img, slot.adjusted(-1, -1, 1, 1), pal::ink);
        const QRgb c = pal::game[6 - i];
        fill(img, slot, c);
        fill(img, QRect(slot.left(), slot.top(), slot.width(), 1), lighter(c, 0.5));
        roundRect(img, QRect(slot.left() + 2, slot.top() + 2, 14, 14), 3, pal::white);
        gameIcon(img, QRect(slot.left() + 2, slot.top() + 2, 14, 14), 6 - i);
        fill(img, QRect(slot.left() + 20, slot.top() + 7, 16, 3), lighter(c, 0.6));
    }
    for (int y = 44; y < 168; ++y)
        for (int x = 0; x < 20; ++x)
            put(img, 83 + x, y, railColour(x * 2));
    for (int i = 0; i < 12; ++i)
        bulb(img, 36, 50 + 10 * i, i % 2 == 0);
    roundRect(img, QRect(83, 58, 20, 14), 4, pal::ink);
    roundRect(img, QRect(84, 59, 18, 12), 3, pal::red);
    fill(img, QRect(87, 60, 12, 1), pal::redLight);
    // motion lines below the puck
    for (int i = 0; i < 3; ++i)
        fill(img, QRect(86 + 6 * i, 76 + 4 * i, 2, 10), pal::litLight);
    bell(img, QRect(76, 10, 34, 34));
    for (int i = 0; i < 3; ++i) {  // ding!
        line(img, QPointF(114 + 4 * i, 14 + 6 * i), QPointF(120 + 5 * i, 10 + 6 * i), 2, pal::litLight);
        line(img, QPointF(72 - 4 * i, 14 + 6 * i), QPointF(66 - 5 * i, 10 + 6 * i), 2, pal::litLight);
    }
    mallet(img, QPointF(140, 132), -35, 0.8);

    // The title.
    const Mask title = jpText("ピコタム", 56, true);
    const int tx = 150 + (244 - title.w) / 2, ty = 44;
    stamp(img, title.grown(4), tx - 4 + 3, ty - 4 + 4, pal::redDark);
    stamp(img, title.grown(4), tx - 4, ty - 4, pal::ink);
    stamp(img, title.grown(2), tx - 2, ty - 2, pal::white);
    stamp(img, title, tx, ty, [&](int, int my) {
        const double t = double(my) / title.h;
        if (t < 0.15)
            return pal::litLight;
        if (t < 0.5)
            return pal::lit;
        if (t < 0.75)
            return pal::gold;
        return rgb(255, 140, 30);
    });
    const Mask sub = jpText("ハンマーゲーム", 18, true);
    const int sx = 150 + (244 - sub.w) / 2;
    stampOutlined(img, sub, sx, ty + title.h + 14, pal::white, pal::ink, 2);
    const Mask ver = pixText("VER1.2", 1, 1, 1);
    stampOutlined(img, ver, 392 - ver.w, 150, pal::white, pal::ink, 1);
    sparkle(img, 172, 40, 4, pal::white);
    sparkle(img, 380, 104, 3, pal::white);
    return img;
}

// The button that starts a game: five flat rectangles stepping down to the
// right, the middle one pink. The bottom-left corner stays see-through grey.
QImage drawStartGlyph()
{
    QImage img(48, 31, QImage::Format_RGB32);
    img.fill(kGlyphGrey);
    cascade(img, QPoint(1, 1), QSize(22, 13), QPoint(6, 4));
    return img;
}

QImage drawHitGlyph()
{
    QImage img(48, 31, QImage::Format_RGB32);
    img.fill(kGlyphGrey);
    const QRgb black = rgb(16, 16, 20), shine = rgb(84, 84, 96);
    const QRgb brown = rgb(150, 84, 36);
    // The handle, from the head down into the fist.
    line(img, QPointF(18, 15), QPointF(34, 25), 5, black);
    line(img, QPointF(18, 15), QPointF(34, 25), 3, brown);
    // The head: black, with two brown bands, swung back a little.
    QTransform t;
    t.translate(15, 13);
    t.rotate(-32);
    auto part = [&t](const QRectF& r) {
        QPainterPath p;
        p.addRoundedRect(r, 2, 2);
        return t.map(p).toFillPolygon();
    };
    polygon(img, part(QRectF(-13, -6.5, 26, 13)), black);
    for (double bx : {-8.5, 5.5})
        polygon(img, part(QRectF(bx, -6, 3, 12)), brown);
    polygon(img, part(QRectF(-11, -4.5, 21, 1.5)), shine);
    // The fist round the handle: knuckles, and the thumb over the top.
    const QRgb skin = pal::skin, skinDark = pal::skinDark, ink = rgb(60, 30, 20);
    roundRect(img, QRect(27, 17, 15, 12), 4, ink);
    roundRect(img, QRect(28, 18, 13, 10), 3, skin);
    for (int i = 0; i < 3; ++i)
        fill(img, QRect(32 + 3 * i, 21, 1, 4), skinDark);
    fill(img, QRect(28, 26, 13, 1), skinDark);
    roundRect(img, QRect(26, 15, 11, 6), 3, ink);
    roundRect(img, QRect(27, 16, 9, 4), 2, skin);
    // The sleeve, leaving the picture at the right.
    fill(img, QRect(41, 19, 7, 10), ink);
    fill(img, QRect(41, 20, 7, 8), rgb(60, 96, 210));
    fill(img, QRect(41, 20, 7, 1), rgb(120, 150, 240));
    return img;
}

QImage drawIcon()
{
    QImage img(32, 32, QImage::Format_RGB32);
    img.fill(vga::navy);
    for (int y = 27; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            put(img, x, y, ((x + y) / 3) % 2 ? vga::red : vga::white);
    fill(img, QRect(0, 26, 32, 1), vga::black);
    // The tower: a column with the puck, the bell on top.
    fill(img, QRect(4, 7, 10, 20), vga::black);
    fill(img, QRect(5, 8, 8, 18), vga::silver);
    fill(img, QRect(8, 8, 2, 18), vga::grey);
    fill(img, QRect(5, 11, 8, 4), vga::red);
    fill(img, QRect(5, 11, 8, 1), vga::yellow);
    fill(img, QRect(3, 6, 12, 2), vga::black);
    fill(img, QRect(8, 0, 2, 1), vga::black);
    fill(img, QRect(7, 1, 4, 1), vga::yellow);
    fill(img, QRect(6, 2, 6, 2), vga::yellow);
    fill(img, QRect(5, 4, 8, 1), vga::yellow);
    fill(img, QRect(4, 5, 10, 1), vga::yellow);
    fill(img, QRect(10, 2, 1, 3), vga::olive);
    put(img, 2, 2, vga::white);
    put(img, 15, 2, vga::white);
    put(img, 1, 1, vga::white);
    put(img, 16, 1, vga::white);
    // The hammer beside it.
    fill(img, QRect(21, 17, 5, 10), vga::black);
    fill(img, QRect(22, 17, 3, 9), vga::olive);
    fill(img, QRect(22, 17, 1, 9), vga::yellow);
    fill(img, QRect(16, 8, 16, 11), vga::black);
    fill(img, QRect(17, 9, 14, 9), vga::red);
    fill(img, QRect(17, 9, 14, 2), vga::fuchsia);
    fill(img, QRect(19, 9, 2, 9), vga::yellow);
    fill(img, QRect(27, 9, 2, 9), vga::yellow);
    return img;
}

// The icon for desktops and pages that show it larger: the same picture and
// colours with each pixel of the small icon a square of size / 32 pixels, and
// the details the small one has no room for drawn as fine lines: marks up the
// column, a shine on the bell and the hammer head, grain on the handle. The
// lines are one real pixel wide up to 256 pixels and an eighth of a square
// above, so that they still show when a big icon is shown small.
QImage drawLargeIcon(int size)
{
    const int s = size / 32;
    const int d = std::max(1, s / 8);  // the width of a fine line
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(vga::navy);
    auto box = [s](int x, int y, int w, int h) { return QRect(x * s, y * s, w * s, h * s); };
    auto F = [&](int x, int y, int w, int h, QRgb c) { fill(img, box(x, y, w, h), c); };
    // The ground: the same red and white stripes, as fine as the small icon's
    // in real pixels so that more of them show.
    for (int y = 27 * s; y < size; ++y)
        for (int x = 0; x < size; ++x)
            put(img, x, y, ((x + y) / (3 * s)) % 2 ? vga::red : vga::white);
    F(0, 26, 32, 1, vga::black);
    // The tower.
    F(4, 7, 10, 20, vga::black);
    F(5, 8, 8, 18, vga::silver);
    F(8, 8, 2, 18, vga::grey);
    for (int mark = 0; mark < 6; ++mark)  // one mark for each slot of the column
        fill(img, QRect(5 * s, (16 + 2 * mark) * s + s / 2, 2 * s, d), vga::grey);
    fill(img, QRect(5 * s, 8 * s, d, 18 * s), vga::white);
    F(5, 11, 8, 4, vga::red);
    F(5, 11, 8, 1, vga::yellow);
    fill(img, QRect(5 * s + d, 12 * s + d, 8 * s - 2 * d, d), vga::fuchsia);
    F(3, 6, 12, 2, vga::black);
    // The bell.
    F(8, 0, 2, 1, vga::black);
    F(7, 1, 4, 1, vga::yellow);
    F(6, 2, 6, 2, vga::yellow);
    F(5, 4, 8, 1, vga::yellow);
    F(4, 5, 10, 1, vga::yellow);
    F(10, 2, 1, 3, vga::olive);
    fill(img, QRect(7 * s, 2 * s + d, d, 2 * s), vga::white);
    fill(img, QRect(4 * s, 6 * s - d, 10 * s, d), vga::olive);
    // Its ring: the four sparks.
    F(2, 2, 1, 1, vga::white);
    F(15, 2, 1, 1, vga::white);
    F(1, 1, 1, 1, vga::white);
    F(16, 1, 1, 1, vga::white);
    // The hammer.
    F(21, 17, 5, 10, vga::black);
    F(22, 17, 3, 9, vga::olive);
    F(22, 17, 1, 9, vga::yellow);
    for (int y = 19 * s; y < 26 * s; y += 3 * s / 2)
        fill(img, QRect(23 * s, y, 2 * s - d, d), vga::black);
    F(16, 8, 16, 11, vga::black);
    F(17, 9, 14, 9, vga::red);
    F(17, 9, 14, 2, vga::fuchsia);
    F(19, 9, 2, 9, vga::yellow);
    F(27, 9, 2, 9, vga::yellow);
    fill(img, QRect(17 * s + d, 9 * s + d, 2 * s - 2 * d, d), vga::white);
    fill(img, QRect(17 * s, 18 * s - d, 14 * s, d), vga::black);
    return img;
}

// The icon for masks of any shape (a phone's home screen cuts it to a circle,
// a rounded square or a drop): the large icon at the biggest multiple of 32
// whose corners stay inside the circle of 0.4 x size round the middle, and
// the night sky out to the edges, so that a mask only ever cuts sky.
QImage drawMaskableIcon(int size)
{
    const int art = int(0.8 * size / std::sqrt(2.0)) / 32 * 32;
    QImage img(size, size, QImage::Format_RGB32);
    img.fill(vga::navy);
    const int at = (size - art) / 2;
    const QImage icon = drawLargeIcon(art);
    for (int y = 0; y < art; ++y)
        for (int x = 0; x < art; ++x)
            img.setPixel(at + x, at + y, icon.pixel(x, y));
    return img;
}

}  // namespace assetgen
