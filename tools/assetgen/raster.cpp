/*
 * Draws hard-edged pixel art into QImages. Most shapes reach the picture through put or fill,
 * which clip to the image and address each row as QRgb, so the images must hold 32 bits per pixel;
 * polygon and line go through QPainter with anti-aliasing off. Text takes a second path: pixText
 * and jpText build a 1-bit Mask, and the stamp functions then colour its set pixels onto the
 * picture. A character without a glyph ends the program with status 2. jpText does not check which
 * family Qt gave it, so requireFonts has to run first.
 */
#include "assetgen/raster.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace art {

namespace {
constexpr const char* kJapaneseFamily = "VL Gothic";
}

QRgb mix(QRgb a, QRgb b, double t)
{
    // Rounds to the nearest step instead of truncating: a channel going from 0 to 255 at t = 0.5
    // gives 128. The result is opaque, as qRgb sets alpha to 255.
    auto m = [t](int x, int y) { return int(std::lround(x + (y - x) * t)); };
    return qRgb(m(qRed(a), qRed(b)), m(qGreen(a), qGreen(b)), m(qBlue(a), qBlue(b)));
}
QRgb lighter(QRgb c, double t) { return mix(c, qRgb(255, 255, 255), t); }
QRgb darker(QRgb c, double t) { return mix(c, qRgb(0, 0, 0), t); }

void put(QImage& img, int x, int y, QRgb c)
{
    if (x >= 0 && y >= 0 && x < img.width() && y < img.height())
        reinterpret_cast<QRgb*>(img.scanLine(y))[x] = c;
}

void fill(QImage& img, const QRect& r, QRgb c)
{
    // A rectangle wholly outside the image becomes an empty one, whose bottom lies above its top,
    // so the loop does not run.
    const QRect q = r.intersected(img.rect());
    for (int y = q.top(); y <= q.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        std::fill(row + q.left(), row + q.right() + 1, c);
    }
}

void frame(QImage& img, const QRect& r, QRgb c, int t)
{
    fill(img, QRect(r.left(), r.top(), r.width(), t), c);
    // QRect's bottom() is the last row inside it, hence the + 1: with rows 0..9 and t = 2 the
    // strip starts at 8 and covers 8 and 9.
    fill(img, QRect(r.left(), r.bottom() - t + 1, r.width(), t), c);
    fill(img, QRect(r.left(), r.top(), t, r.height()), c);
    fill(img, QRect(r.right() - t + 1, r.top(), t, r.height()), c);
}

void bevel(QImage& img, const QRect& r, QRgb light, QRgb dark, int t)
{
    // Each pass draws a ring one pixel further in. The strips stop one pixel short, so the
    // top-right and bottom-left corners, where light meets dark, keep the colour already there.
    for (int i = 0; i < t; ++i) {
        const QRect q = r.adjusted(i, i, -i, -i);
        fill(img, QRect(q.left(), q.top(), q.width() - 1, 1), light);
        fill(img, QRect(q.left(), q.top(), 1, q.height() - 1), light);
        fill(img, QRect(q.left() + 1, q.bottom(), q.width() - 1, 1), dark);
        fill(img, QRect(q.right(), q.top() + 1, 1, q.height() - 1), dark);
    }
}

void panel(QImage& img, const QRect& r, QRgb face, int bw)
{
    // The order matters: the bevel is painted over the outer bw pixels of the face, inside the
    // one-pixel outline.
    frame(img, r, pal::ink);
    fill(img, r.adjusted(1, 1, -1, -1), face);
    if (bw > 0)
        bevel(img, r.adjusted(1, 1, -1, -1), lighter(face, 0.55), darker(face, 0.35), bw);
}

void sunkenPanel(QImage& img, const QRect& r, QRgb face, int bw)
{
    frame(img, r, pal::ink);
    fill(img, r.adjusted(1, 1, -1, -1), face);
    // Same build as panel with the two edge colours swapped, so the light seems to fall into a
    // hollow.
    if (bw > 0)
        bevel(img, r.adjusted(1, 1, -1, -1), darker(face, 0.35), lighter(face, 0.45), bw);
}

void disc(QImage& img, double cx, double cy, double radius, QRgb c)
{
    const int x0 = int(std::floor(cx - radius)), x1 = int(std::ceil(cx + radius));
    const int y0 = int(std::floor(cy - radius)), y1 = int(std::ceil(cy + radius));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            // Tests the pixel's centre, so the shape is symmetric about (cx, cy). Radius 1 around
            // (1, 1) sets the 2x2 block of pixels 0 and 1; pixel 2 has its centre 1.5 away and
            // stays out.
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (dx * dx + dy * dy <= radius * radius)
                put(img, x, y, c);
        }
}

void ellipse(QImage& img, const QRectF& r, QRgb c)
{
    const double cx = r.center().x(), cy = r.center().y();
    const double rx = r.width() / 2, ry = r.height() / 2;
    for (int y = int(std::floor(r.top())); y <= int(std::ceil(r.bottom())); ++y)
        for (int x = int(std::floor(r.left())); x <= int(std::ceil(r.right())); ++x) {
            // Scales both axes so that the ellipse becomes a unit circle.
            const double dx = (x + 0.5 - cx) / rx, dy = (y + 0.5 - cy) / ry;
            if (dx * dx + dy * dy <= 1.0)
                put(img, x, y, c);
        }
}

void roundRect(QImage& img, const QRect& r, int radius, QRgb c)
{
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            // Moves the pixel's centre to the nearest point of the rectangle inset by radius;
            // along the straight sides the distance stays within radius, so only corners are cut.
            // std::clamp needs its lower bound not above the upper, so radius may be at most half
            // the shorter side.
            const double ix = std::clamp(double(x) + 0.5, double(r.left() + radius), double(r.right() + 1 - radius));
            const double iy = std::clamp(double(y) + 0.5, double(r.top() + radius), double(r.bottom() + 1 - radius));
            const double dx = x + 0.5 - ix, dy = y + 0.5 - iy;
            // The 0.25 keeps a few more corner pixels. With radius 2 the very corner is 1.5 off on
            // both axes, 4.5 > 4.25, and is dropped; its neighbour, at 2.5, stays.
            if (dx * dx + dy * dy <= double(radius) * radius + 0.25)
                put(img, x, y, c);
        }
}

void polygon(QImage& img, const QPolygonF& p, QRgb c)
{
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.setPen(Qt::NoPen);
    g.setBrush(QColor::fromRgb(c));
    g.drawPolygon(p);
}

void line(QImage& img, QPointF a, QPointF b, double width, QRgb c)
{
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    // The round cap carries the stroke half a width past both a and b.
    g.setPen(QPen(QColor::fromRgb(c), width, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(a, b);
}

void dither(QImage& img, const QRect& r, QRgb a, QRgb b, int level)
{
    // 2x2 Bayer order: which of the four pixels of a cell take colour b.
    static const int order[2][2] = {{0, 2}, {3, 1}};
    const QRect q = r.intersected(img.rect());
    for (int y = q.top(); y <= q.bottom(); ++y)
        for (int x = q.left(); x <= q.right(); ++x)
            put(img, x, y, order[y & 1][x & 1] < level ? b : a);
}

void gradient(QImage& img, const QRect& r, QRgb top, QRgb bottom, int bands)
{
    // Each band is a solid step; the seam between two steps is a 50 % dither.
    const int h = r.height();
    for (int y = 0; y < h; ++y) {
        // Runs from 0 on the first row to bands on the last, which therefore gets exactly the
        // bottom colour. The max avoids dividing by zero for a single row. bands must be at least
        // 1.
        const double t = double(y) / std::max(1, h - 1) * bands;
        const int step = std::min(bands, int(t));
        const QRgb c0 = mix(top, bottom, double(step) / bands);
        const QRgb c1 = mix(top, bottom, double(std::min(bands, step + 1)) / bands);
        const double frac = t - step;
        // Only the last quarter of a band mixes in the next colour. With 101 rows and 4 bands,
        // rows 0..18 are solid, 19..24 are dithered and row 25 starts the next step.
        const int level = frac > 0.75 ? 2 : 0;
        dither(img, QRect(r.left(), r.top() + y, r.width(), 1), c0, c1, level);
    }
}

void blit(QImage& dst, const QImage& src, int x, int y)
{
    for (int sy = 0; sy < src.height(); ++sy) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(sy));
        // Alpha is forced to opaque, so nothing in src counts as see-through.
        for (int sx = 0; sx < src.width(); ++sx)
            put(dst, x + sx, y + sy, row[sx] | 0xff000000u);
    }
}

// ---- masks ----

Mask Mask::grown(int r) const
{
    // The old origin now sits at (r, r), so a caller has to place the result r pixels further up
    // and left. A single pixel with r = 1 becomes a 3x3 block.
    Mask out(w + 2 * r, h + 2 * r);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y))
                for (int dy = -r; dy <= r; ++dy)
                    for (int dx = -r; dx <= r; ++dx)
                        out.set(x + r + dx, y + r + dy);
    return out;
}

Mask Mask::emboldened() const
{
    // Writes to a second mask: setting neighbours in place would let each new pixel set the next
    // one and smear the row to its end.
    Mask out(w + 1, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y)) {
                out.set(x, y);
                out.set(x + 1, y);
            }
    return out;
}

Mask Mask::cropped() const
{
    // The bounds start inside out, so x1 stays -1 when no pixel is set and the result is a 0x0
    // mask.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (at(x, y)) {
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
    if (x1 < 0)
        return Mask(0, 0);
    Mask out(x1 - x0 + 1, y1 - y0 + 1);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (at(x, y))
                out.set(x - x0, y - y0);
    return out;
}

Mask shapeMask(int w, int h, const std::function<void(QPainter&)>& draw)
{
    QImage canvas(w, h, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        // The scope ends the painter before the canvas is read back.
        QPainter g(&canvas);
        g.setRenderHint(QPainter::Antialiasing, false);
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::white);
        draw(g);
    }
    Mask m(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (qRed(canvas.pixel(x, y)) > 127)
                m.set(x, y);
    return m;
}

void stamp(QImage& img, const Mask& m, int x, int y, QRgb c)
{
    for (int my = 0; my < m.h; ++my)
        for (int mx = 0; mx < m.w; ++mx)
            if (m.at(mx, my))
                put(img, x + mx, y + my, c);
}

void stamp(QImage& img, const Mask& m, int x, int y, const std::function<QRgb(int, int)>& shade)
{
    // shade receives mask coordinates, not image ones, so a pattern moves with the mask. It also
    // runs for pixels that put then clips away.
    for (int my = 0; my < m.h; ++my)
        for (int mx = 0; mx < m.w; ++mx)
            if (m.at(mx, my))
                put(img, x + mx, y + my, shade(mx, my));
}

void stampOutlined(QImage& img, const Mask& m, int x, int y, QRgb c, QRgb outline, int ow)
{
    // The grown mask is a solid, fatter copy, so it has to go down first; the mask itself then
    // covers all but the rim.
    if (ow > 0)
        stamp(img, m.grown(ow), x - ow, y - ow, outline);
    stamp(img, m, x, y, c);
}

void stampCentered(QImage& img, const Mask& m, const QRect& box, QRgb c, QRgb outline, int ow)
{
    // The outline adds the same width on every side, so centring the bare mask centres both. An
    // odd remainder goes right or below: 7 in a box of 10 leaves 1 and 2. A mask larger than the
    // box spills over its edges.
    const int x = box.left() + (box.width() - m.w) / 2;
    const int y = box.top() + (box.height() - m.h) / 2;
    if (ow > 0)
        stampOutlined(img, m, x, y, c, outline, ow);
    else
        stamp(img, m, x, y, c);
}

// ---- the 5x7 pixel font ----

namespace {

// pixText reads position row * 5 + column without a length check, so every string must have 35
// characters.
const std::map<QChar, const char*>& pixelGlyphs()
{
    // Seven rows of five columns each, '#' set.
    static const std::map<QChar, const char*> g = {
        {'0', ".###.#...##...##...##...##...#.###."}, {'1', "..#...##....#....#....#....#...###."},
        {'2', ".###.#...#....#...#...#...#...#####"}, {'3', "#####...#...#.....#.....##...#.###."},
        {'4', "...#...##..#.#.#..#.#####...#....#."}, {'5', "######....####.....#....##...#.###."},
        {'6', "..##..#...#....####.#...##...#.###."}, {'7', "#####....#...#...#...#....#....#..."},
        {'8', ".###.#...##...#.###.#...##...#.###."}, {'9', ".###.#...##...#.####....#...#..##.."},
        {'+', ".......#....#..#####..#....#......."}, {'-', "...............#####..............."},
        {'=', "..........#####.....#####.........."}, {'!', "..#....#....#....#....#.........#.."},
        {'?', ".###.#...#....#...#...#.........#.."}, {'.', "................................#.."},
        {':', ".......#..............#............"}, {'/', "....#....#...#...#...#...#....#...."},
        {'x', "..........#...#.#.#...#...#.#.#...#"}, {' ', "..................................."},
        {'A', ".###.#...##...#######...##...##...#"}, {'B', "####.#...##...#####.#...##...#####."},
        {'C', ".###.#...##....#....#....#...#.###."}, {'D', "####.#...##...##...##...##...#####."},
        {'E', "######....#....####.#....#....#####"}, {'F', "######....#....####.#....#....#...."},
        {'G', ".###.#...##....#.####...##...#.####"}, {'H', "#...##...##...#######...##...##...#"},
        {'I', ".###...#....#....#....#....#...###."}, {'J', "..###...#....#....#....##..#..##..."},
        {'K', "#...##..#.#.#..##...#.#..#..#.#...#"}, {'L', "#....#....#....#....#....#....#####"},
        {'M', "#...###.###.#.##.#.##...##...##...#"}, {'N', "#...##...###..##.#.##..###...##...#"},
        {'O', ".###.#...##...##...##...##...#.###."}, {'P', "####.#...##...#####.#....#....#...."},
        {'Q', ".###.#...##...##...##.#.##..#..##.#"}, {'R', "####.#...##...#####.#.#..#..#.#...#"},
        {'S', ".#####....#.....###.....#....#####."}, {'T', "#####..#....#....#....#....#....#.."},
        {'U', "#...##...##...##...##...##...#.###."}, {'V', "#...##...##...##...##...#.#.#...#.."},
        {'W', "#...##...##...##.#.##.#.##.#.#.#.#."}, {'X', "#...##...#.#.#...#...#.#.#...##...#"},
        {'Y', "#...##...#.#.#...#....#....#....#.."}, {'Z', "#####....#...#...#...#...#....#####"},
    };
    return g;
}

}  // namespace

Mask pixText(const QString& s, int sx, int sy, int spacing)
{
    const int n = int(s.size());
    // spacing is in final pixels and is not multiplied by sx: two characters at sx = 2 and spacing
    // 1 take 20 + 1 = 21. Without the case for empty text the width would be -spacing.
    const int w = n == 0 ? 0 : n * 5 * sx + (n - 1) * spacing;
    Mask m(w, 7 * sy);
    int pen = 0;
    for (QChar ch : s) {
        // Lower-case x has its own glyph, the times sign; other letters share the capitals.
        const auto it = pixelGlyphs().find(ch == 'x' ? ch : ch.toUpper());
        if (it == pixelGlyphs().end()) {
            std::fprintf(stderr, "picotam_assetgen: the pixel font has no '%s'\n", QString(ch).toUtf8().constData());
            std::exit(2);
        }
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 5; ++c)
                if (it->second[r * 5 + c] == '#')
                    for (int y = 0; y < sy; ++y)
                        for (int x = 0; x < sx; ++x)
                            m.set(pen + c * sx + x, r * sy + y);
        pen += 5 * sx + spacing;
    }
    return m;
}

// ---- Japanese text ----

void requireFonts()
{
    if (!QFontDatabase::families().contains(kJapaneseFamily)) {
        std::fprintf(stderr,
                     "picotam_assetgen: the font \"%s\" is not installed (Debian: fonts-vlgothic); "
                     "refusing to draw captions without it\n",
                     kJapaneseFamily);
        std::exit(2);
    }
    QFont f(kJapaneseFamily);
    f.setPixelSize(16);
    // Being listed is not enough: Qt may still substitute another font when it matches the
    // request, and QFontInfo tells which one is really used.
    if (QFontInfo(f).family() != kJapaneseFamily) {
        std::fprintf(stderr, "picotam_assetgen: asked for \"%s\" but got \"%s\"\n", kJapaneseFamily,
                     QFontInfo(f).family().toUtf8().constData());
        std::exit(2);
    }
}

Mask jpText(const QString& s, int pixelSize, bool bold)
{
    QFont f(kJapaneseFamily);
    f.setPixelSize(pixelSize);
    // Without merging, Qt takes no missing glyph from another font, so the check below sees what
    // this font itself can draw.
    f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::NoFontMerging));
    f.setHintingPreference(QFont::PreferFullHinting);
    const QFontMetrics fm(f);
    // Works on whole code points, as a QChar holds only half of a character beyond U+FFFF. Spaces
    // and control characters are let through.
    for (const uint cp : s.toUcs4())
        if (cp > ' ' && !fm.inFontUcs4(cp)) {
            std::fprintf(stderr, "picotam_assetgen: \"%s\" has no glyph for U+%04X\n", kJapaneseFamily, cp);
            std::exit(2);
        }
    // Leaves half a pixelSize free at each side and 2 pixels above and below, for strokes that
    // reach outside their advance; cropped removes what is unused.
    const int w = fm.horizontalAdvance(s) + pixelSize;
    const int h = fm.height() + 4;
    Mask m = shapeMask(w, h, [&](QPainter& g) {
        g.setFont(f);
        // shapeMask has switched the pen off, and text is drawn with the pen, not the brush.
        g.setPen(Qt::white);
        g.drawText(QPoint(pixelSize / 2, fm.ascent() + 2), s);
    });
    // Trimming loses the baseline: the height depends on the characters used, and (0, 0) is the
    // corner of the ink. Bold comes afterwards and adds one column.
    m = m.cropped();
    return bold ? m.emboldened() : m;
}

}  // namespace art
