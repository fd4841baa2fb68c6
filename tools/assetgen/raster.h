// Pixel drawing for the game's art: a fixed palette, hard-edged shapes (never
// anti-aliased, so nothing bleeds over the edge of a region), 1-bit masks with
// outlines, a built-in 5x7 pixel font and Japanese text from VL Gothic.
#pragma once

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace art {

constexpr QRgb rgb(int r, int g, int b) { return qRgb(r, g, b); }

// The palette shared by every picture of the game.
namespace pal {
constexpr QRgb ink = rgb(24, 16, 40);        // outlines
constexpr QRgb night = rgb(36, 30, 92);      // board backdrop, top
constexpr QRgb nightLow = rgb(70, 40, 120);  // board backdrop, bottom
constexpr QRgb header = rgb(22, 18, 52);     // the score bar across the top
constexpr QRgb headerLine = rgb(92, 80, 176);
constexpr QRgb gold = rgb(255, 196, 40);
constexpr QRgb goldLight = rgb(255, 240, 150);
constexpr QRgb goldDark = rgb(178, 104, 16);
constexpr QRgb red = rgb(224, 40, 48);
constexpr QRgb redLight = rgb(255, 120, 110);
constexpr QRgb redDark = rgb(140, 16, 32);
constexpr QRgb white = rgb(250, 248, 240);  // visible white: never pure 255,255,255
constexpr QRgb cream = rgb(255, 240, 200);
constexpr QRgb creamDark = rgb(214, 186, 130);
constexpr QRgb steel = rgb(168, 172, 196);
constexpr QRgb steelLight = rgb(222, 226, 240);
constexpr QRgb steelDark = rgb(92, 96, 124);
constexpr QRgb segBack = rgb(16, 14, 24);  // digit windows and the digit sheet
constexpr QRgb segOn = rgb(120, 255, 96);
constexpr QRgb segOff = rgb(34, 50, 36);
constexpr QRgb segNegOn = rgb(255, 64, 56);
constexpr QRgb segNegOff = rgb(60, 24, 28);
constexpr QRgb skin = rgb(255, 204, 156);
constexpr QRgb skinDark = rgb(214, 140, 96);
constexpr QRgb lit = rgb(255, 238, 80);  // highlighted faces and buttons
constexpr QRgb litLight = rgb(255, 252, 200);
constexpr QRgb win = rgb(255, 204, 40);           // prize faces that pay
constexpr QRgb lose = rgb(70, 96, 176);           // prize faces that cost
constexpr QRgb neutral = rgb(128, 128, 140);      // unused corners of the sheets
constexpr QRgb transparent = rgb(255, 255, 255);  // the tile mask colour
// One colour per mini-game 1..6 (index 0: the miss).
constexpr QRgb game[7] = {rgb(120, 120, 140), rgb(255, 136, 32), rgb(60, 184, 80), rgb(188, 72, 208),
                          rgb(56, 150, 250),  rgb(240, 72, 120), rgb(24, 176, 168)};
}  // namespace pal

QRgb mix(QRgb a, QRgb b, double t);  // t = 0 gives a, 1 gives b
QRgb lighter(QRgb c, double t);      // towards white
QRgb darker(QRgb c, double t);       // towards black

// ---- plain shapes, clipped to the image ----
void put(QImage& img, int x, int y, QRgb c);
void fill(QImage& img, const QRect& r, QRgb c);
void frame(QImage& img, const QRect& r, QRgb c, int thickness = 1);
// Raised bevel: top and left edges light, bottom and right edges dark.
void bevel(QImage& img, const QRect& r, QRgb light, QRgb dark, int thickness = 1);
// A raised panel: ink outline, bevel, face.
void panel(QImage& img, const QRect& r, QRgb face, int bevelWidth = 2);
void sunkenPanel(QImage& img, const QRect& r, QRgb face, int bevelWidth = 2);
void disc(QImage& img, double cx, double cy, double radius, QRgb c);
void ellipse(QImage& img, const QRectF& r, QRgb c);
void roundRect(QImage& img, const QRect& r, int radius, QRgb c);
void polygon(QImage& img, const QPolygonF& p, QRgb c);
void line(QImage& img, QPointF a, QPointF b, double width, QRgb c);
// Fills r with two colours in a 2x2 dither by the given level 0..4.
void dither(QImage& img, const QRect& r, QRgb a, QRgb b, int level);
// Vertical gradient from top to bottom, stepped into bands with ordered dither.
void gradient(QImage& img, const QRect& r, QRgb top, QRgb bottom, int bands);
// Copies src onto dst with its top-left corner at (x, y), replacing pixels.
void blit(QImage& dst, const QImage& src, int x, int y);

// ---- 1-bit masks ----
struct Mask {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> bits;
    Mask() = default;
    Mask(int width, int height) : w(width), h(height), bits(std::size_t(width) * height, 0) { }
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < w && y < h && bits[std::size_t(y) * w + x]; }
    void set(int x, int y)
    {
        if (x >= 0 && y >= 0 && x < w && y < h)
            bits[std::size_t(y) * w + x] = 1;
    }
    // The mask grown by r pixels on every side (square neighbourhood), r + r larger.
    Mask grown(int r) const;
    // Bolder strokes: every set pixel also sets its right neighbour; one wider.
    Mask emboldened() const;
    Mask cropped() const;  // trimmed to the set pixels
};

// Shapes drawn with a QPainter (white on black, no anti-aliasing) into a mask.
Mask shapeMask(int w, int h, const std::function<void(QPainter&)>& draw);
void stamp(QImage& img, const Mask& m, int x, int y, QRgb c);
void stamp(QImage& img, const Mask& m, int x, int y, const std::function<QRgb(int mx, int my)>& shade);
// The mask in c with an outline ow pixels wide; (x, y) is where the mask's own
// top-left goes, the outline reaches ow pixels further.
void stampOutlined(QImage& img, const Mask& m, int x, int y, QRgb c, QRgb outline, int ow = 1);
// Centres the mask (with its outline, if ow > 0) in box.
void stampCentered(QImage& img, const Mask& m, const QRect& box, QRgb c, QRgb outline = 0, int ow = 0);

// ---- text ----
// The built-in 5x7 font: digits, A-Z, and + - = ! ? . : / x and space.
Mask pixText(const QString& s, int sx = 1, int sy = 1, int spacing = 1);
// Japanese (and any) text in VL Gothic at a pixel size, hard-edged, trimmed.
Mask jpText(const QString& s, int pixelSize, bool bold = false);
// Fails loudly (exits) when the fonts the art needs are not installed.
void requireFonts();

}  // namespace art
