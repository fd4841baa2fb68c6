/*
 * Paints the shared picture parts into a QImage the caller supplies, at a position or box given in
 * that image's pixels. Furniture, dice and cards use raster helpers at fixed pixel offsets, while
 * icons, hands, reel symbols and the plane are described in a small design square that Sketch
 * scales onto the box. Parts are laid down back to front, so the order of calls decides which
 * seams and overlaps stay visible. Sketch, star and mallet each open a QPainter, and Qt allows one
 * active painter per image, so a Sketch must be ended with done(), or not yet created, before
 * another of them draws.
 */
#include "assetgen/motifs.h"

#include <QPainterPath>
#include <QTransform>

#include <cmath>

namespace art {

namespace {

// A painter working in a square design space of `design` units mapped onto box.
class Sketch {
public:
    // The scale kept for line widths comes from the box width alone, while the painter scales x
    // and y separately. A box that isn't square would therefore stretch the shapes but not the
    // strokes.
    Sketch(QImage& img, const QRect& box, double design) : g_(&img), scale_(box.width() / design)
    {
        g_.setRenderHint(QPainter::Antialiasing, false);
        // Set before the translate and scale, so that the clip is the box in image pixels. Shapes
        // may then run past the design square and be cut off at its edge.
        g_.setClipRect(box);
        g_.translate(box.topLeft());
        g_.scale(box.width() / design, box.height() / design);
    }
    // Converts design units to pixels for stroke widths and for drawing done after done(). It
    // reads a stored number, so it still works once the painter has ended.
    double scale() const { return scale_; }
    // Outline width in real pixels: two on full-size art, one on small icons.
    int ow() const { return scale_ >= 0.75 ? 2 : 1; }
    // Fills and outlines in one call. A negative px selects ow(); any other value is a width in
    // real pixels, whatever the scale.
    void shape(const QPainterPath& p, QRgb fillColour, QRgb outline = pal::ink, double px = -1)
    {
        QPen pen(QColor::fromRgb(outline), px < 0 ? ow() : px);
        // A cosmetic pen ignores the painter's scale; without it a 2-pixel line would shrink or
        // grow with the box.
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::MiterJoin);
        g_.setPen(pen);
        g_.setBrush(QColor::fromRgb(fillColour));
        g_.drawPath(p);
    }
    void solid(const QPainterPath& p, QRgb fillColour)
    {
        g_.setPen(Qt::NoPen);
        g_.setBrush(QColor::fromRgb(fillColour));
        g_.drawPath(p);
    }
    // An outline drawn only outside: a fat ink stroke under a later solid fill.
    void halo(const QPainterPath& p, double px = -1)
    {
        // The pen is centred on the path, so half its width falls inside. Doubling it leaves the
        // wanted width outside: for ow() of 2 the pen is 4 wide, and the later fill covers the
        // inner 2.
        QPen pen(QColor::fromRgb(pal::ink), 2 * (px < 0 ? ow() : px));
        pen.setCosmetic(true);
        pen.setJoinStyle(Qt::RoundJoin);
        g_.setPen(pen);
        g_.setBrush(QColor::fromRgb(pal::ink));
        g_.drawPath(p);
    }
    // The width px is in real pixels, so callers that want a line to grow with the picture pass
    // units * scale().
    void stroke(QPointF a, QPointF b, QRgb c, double px)
    {
        QPen pen(QColor::fromRgb(c), px);
        pen.setCosmetic(true);
        // Flat caps stop exactly at the end points, which lets a thinner line with slightly
        // pulled-in ends leave a dark rim all round when drawn over a thicker one.
        pen.setCapStyle(Qt::FlatCap);
        g_.setPen(pen);
        g_.drawLine(a, b);
    }
    QPainter& painter() { return g_; }
    // Ends the painter, so that pixels can be set directly afterwards.
    void done() { g_.end(); }

private:
    // Holds the image open for painting until done() or the end of the Sketch's scope.
    QPainter g_;
    double scale_;
};

QPainterPath rr(double x, double y, double w, double h, double r)
{
    QPainterPath p;
    p.addRoundedRect(QRectF(x, y, w, h), r, r);
    return p;
}
QPainterPath oval(double x, double y, double w, double h)
{
    QPainterPath p;
    p.addEllipse(QRectF(x, y, w, h));
    return p;
}
QPainterPath poly(std::initializer_list<QPointF> pts)
{
    QPainterPath p;
    p.addPolygon(QPolygonF(QList<QPointF>(pts)));
    p.closeSubpath();
    return p;
}
// Turns a path about pivot. QTransform applies the last call first, so a point is moved to the
// origin, rotated and moved back. Since y grows downwards, positive degrees turn clockwise: the
// scissors' fingers lean left at -13 and right at 9.
QPainterPath turned(const QPainterPath& p, QPointF pivot, double deg)
{
    QTransform t;
    t.translate(pivot.x(), pivot.y());
    t.rotate(deg);
    t.translate(-pivot.x(), -pivot.y());
    return t.map(p);
}

// Rows are the digits 0 to 9, columns the segments in the order of kSegmentRects; the two tables
// must be changed together. For instance, 7 lights a, b and c: the top bar and both right-hand
// bars.
const bool kSegments[10][7] = {
    // a      b      c      d      e      f      g
    {true, true, true, true, true, true, false},   {false, true, true, false, false, false, false},
    {true, true, false, true, true, false, true},  {true, true, true, true, false, false, true},
    {false, true, true, false, false, true, true}, {true, false, true, true, false, true, true},
    {true, false, true, true, true, true, true},   {true, true, true, false, false, false, false},
    {true, true, true, true, true, true, true},    {true, true, true, true, false, true, true},
};
// Segments a to g inside a 12x20 cell: top, upper right, lower right, bottom, lower left, upper
// left, middle. They leave the cell's outermost pixels free.
const QRect kSegmentRects[7] = {
    QRect(3, 1, 6, 2),  QRect(9, 3, 2, 6), QRect(9, 11, 2, 6), QRect(3, 17, 6, 2),
    QRect(1, 11, 2, 6), QRect(1, 3, 2, 6), QRect(3, 9, 6, 2),
};

}  // namespace

// ---------------------------------------------------------------- furniture

void sevenSegment(QImage& img, int x, int y, int digit, QRgb on, QRgb off)
{
    // All seven segments are painted, lit or not, so a new digit fully replaces an old one in the
    // same cell. The ground between the segments is left as it was.
    for (int s = 0; s < 7; ++s) {
        // The sign is tested first, so that -1 doesn't index the table. The digit must not exceed
        // 9.
        const bool lit = digit >= 0 && kSegments[digit][s];
        fill(img, kSegmentRects[s].translated(x, y), lit ? on : off);
    }
}

// Places are 14 pixels apart, 12 for the glyph and 2 for the gap, so digits should be 14 * places
// - 2 wide: 82 for six places, 26 for two.
void digitWindow(QImage& img, const QRect& digits, int places, int dx)
{
    const QRect d = digits.translated(dx, 0);
    const QRect glass = d.adjusted(-2, -2, 2, 2);
    const QRect bezel = glass.adjusted(-3, -3, 3, 3);
    // The rectangles are filled from the outside in, each smaller one leaving a border of the
    // last. For the score digits at (119,11) the glass starts at (117,9), the bezel at (114,6) and
    // the ink at (113,5).
    fill(img, bezel.adjusted(-1, -1, 1, 1), pal::ink);
    fill(img, bezel, pal::gold);
    bevel(img, bezel, pal::goldLight, pal::goldDark, 1);
    // Light and dark are swapped against the outer bevel, so the frame looks raised and the glass
    // sunk into it.
    bevel(img, glass.adjusted(-1, -1, 1, 1), pal::goldDark, pal::goldLight, 1);
    fill(img, glass, pal::segBack);
    for (int i = 0; i < places; ++i)
        sevenSegment(img, d.left() + 14 * i, d.top(), -1, pal::segOn, pal::segOff);
}

// Fills the whole bar before anything else, so it erases what was there. The window and the
// lettering come after the stars and cover those they meet.
void header(QImage& img, const QString& title, QRgb titleColour, int dx)
{
    fill(img, QRect(dx, 0, 320, 38), pal::header);
    // A faint row of stars along the bar.
    for (int x = 4; x < 320; x += 16)
        put(img, dx + x, (x / 16) % 2 ? 4 : 33, pal::headerLine);
    fill(img, QRect(dx, 38, 320, 1), pal::headerLine);
    fill(img, QRect(dx, 39, 320, 1), pal::ink);
    digitWindow(img, kScoreDigits, 6, dx);
    // The lettering is stamped twice, first in dark gold one pixel down and right, so the second
    // stamp leaves a shadow showing.
    const Mask score = pixText("SCORE", 2, 2, 2);
    stamp(img, score, dx + 50 + 1, 13 + 1, pal::goldDark);
    stamp(img, score, dx + 50, 13, [](int, int my) { return my < 6 ? pal::goldLight : pal::gold; });
    if (!title.isEmpty()) {
        const Mask t = jpText(title, 18, true);
        // The space right of the score window, whose ink edge ends at column 206, up to the bar's
        // end at 320. The title is centred in it by the size of its mask.
        const QRect box(dx + 207, 0, 113, 38);
        const int x = box.left() + (box.width() - t.w) / 2, y = box.top() + (box.height() - t.h) / 2;
        stamp(img, t, x + 1, y + 1, darker(titleColour, 0.55));
        stampOutlined(img, t, x, y, titleColour, pal::ink, 1);
    }
}

// Two crossing rectangles fill the 4x4 square except its four corners, which keep the background
// and make the bulb look round. One lighter pixel at the upper left is the shine.
void bulb(QImage& img, int x, int y, bool on)
{
    const QRgb c = on ? pal::lit : rgb(150, 104, 40);
    fill(img, QRect(x + 1, y, 2, 4), c);
    fill(img, QRect(x, y + 1, 4, 2), c);
    put(img, x + 1, y + 1, on ? pal::litLight : rgb(190, 140, 60));
}

// ---------------------------------------------------------------- odds and ends

void star(QImage& img, QPointF c, double outer, double inner, QRgb colour, QRgb outline)
{
    // Ten corners, 36 degrees apart and alternating between the outer and inner radius, starting
    // straight up because y grows downwards.
    QPolygonF p;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        p << QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
    }
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    // An outline of 0 means no outline at all.
    g.setPen(outline ? QPen(QColor::fromRgb(outline), 1) : QPen(Qt::NoPen));
    g.setBrush(QColor::fromRgb(colour));
    g.drawPolygon(p);
}

// A cross 2 * r + 1 pixels wide and high, thickened at its centre by the four diagonal neighbours.
void sparkle(QImage& img, int cx, int cy, int r, QRgb c)
{
    for (int i = -r; i <= r; ++i) {
        put(img, cx + i, cy, c);
        put(img, cx, cy + i, c);
    }
    put(img, cx - 1, cy - 1, c);
    put(img, cx + 1, cy - 1, c);
    put(img, cx - 1, cy + 1, c);
    put(img, cx + 1, cy + 1, c);
}

void bell(QImage& img, const QRect& box) { reelSymbol(img, box, Symbol::Bell); }

// The head's centre is the origin and the handle runs down from it at angle 0, so the turn swings
// the handle about the head. The ink outline stays 2 pixels wide at any scale s.
void mallet(QImage& img, QPointF head, double angleDeg, double s)
{
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.translate(head);
    g.rotate(angleDeg);
    g.scale(s, s);
    auto draw = [&g](const QPainterPath& p, QRgb c) {
        QPen pen(QColor::fromRgb(pal::ink), 2);
        pen.setCosmetic(true);
        g.setPen(pen);
        g.setBrush(QColor::fromRgb(c));
        g.drawPath(p);
    };
    draw(rr(-3.5, 8, 7, 62, 3), rgb(206, 146, 72));  // handle
    draw(rr(-4.5, 60, 9, 12, 3), rgb(120, 60, 40));  // grip end
    // Drawn after the handle, whose top 5 units lie beneath it, so no joint shows.
    draw(rr(-24, -13, 48, 26, 7), pal::red);         // head
    g.setPen(Qt::NoPen);
    g.setBrush(QColor::fromRgb(pal::redLight));
    g.drawRect(QRectF(-20, -10, 40, 4));  // shine
    for (double bx : {-16.0, 12.0})
        draw(rr(bx, -13, 4, 26, 1), pal::gold);  // bands
}

// ---------------------------------------------------------------- icons

void gameIcon(QImage& img, const QRect& box, int game)
{
    // Games 2 and 4 are handed on before the Sketch below is created, since hand() and plane()
    // open a painter of their own on the same image.
    if (game == 2) {  // rock-paper-scissors: the victory sign
        hand(img, box, 1);
        return;
    }
    if (game == 4) {
        plane(img, box, 0);
        return;
    }
    Sketch k(img, box, 32);
    // A number without a case draws nothing and leaves the box as it was.
    switch (game) {
    case 0: {  // a miss: a cross on a dull disc
        k.shape(oval(2, 2, 28, 28), rgb(96, 96, 116));
        k.stroke({9, 9}, {23, 23}, pal::ink, 6 * k.scale());
        k.stroke({23, 9}, {9, 23}, pal::ink, 6 * k.scale());
        // The white bars are narrower and start half a unit further in than the ink bars, which
        // leaves a dark edge round the cross.
        k.stroke({9.5, 9.5}, {22.5, 22.5}, pal::white, 3.5 * k.scale());
        k.stroke({22.5, 9.5}, {9.5, 22.5}, pal::white, 3.5 * k.scale());
        break;
    }
    case 1: {  // ring roulette: a wheel with a pointer
        k.shape(oval(2, 4, 28, 28), pal::ink);
        for (int i = 0; i < 8; ++i) {
            QPainterPath w;
            w.moveTo(16, 18);
            // Qt counts angles anticlockwise from three o'clock, so 90 is the top and a sweep of
            // -45 goes clockwise. Eight wedges of 45 degrees close the circle, red and cream in
            // turn, the first red.
            w.arcTo(QRectF(3, 5, 26, 26), 90 - i * 45, -45);
            w.closeSubpath();
            k.solid(w, i % 2 ? pal::cream : pal::red);
        }
        k.shape(oval(12.5, 14.5, 7, 7), pal::gold, pal::ink, 1);
        k.shape(poly({{11, 0.5}, {21, 0.5}, {16, 8}}), pal::gold, pal::ink, 1);
        break;
    }
    case 3: {  // picture reel: a little slot machine
        k.shape(rr(1, 4, 25, 26, 3), pal::gold);
        k.shape(rr(3.5, 9, 20, 11, 1), pal::white, pal::ink, 1);
        k.solid(rr(1.5, 23, 24, 6, 1), pal::goldDark);
        k.stroke({28.5, 8}, {28.5, 19}, pal::ink, 2);
        k.shape(oval(26, 3, 5.5, 5.5), pal::red, pal::ink, 1);
        const double s = k.scale();
        // The painter ends here because stamp writes to the image directly. From now on positions
        // need scaling by hand: in a 32-pixel box the sevens start at columns 5, 11 and 18 of the
        // box.
        k.done();
        const Mask seven = pixText("7");
        for (int i = 0; i < 3; ++i)
            stamp(img, seven, box.left() + int(std::lround((5 + 6.3 * i) * s)), box.top() + int(std::lround(11 * s)),
                  pal::red);
        break;
    }
    case 5: {  // high-low: a card and a card with arrows
        k.shape(rr(2, 7, 15, 21, 2), pal::white);
        // Overlaps the white card by 3 units, so it looks like the one in front; the 5 is placed
        // in the part of the white card that stays visible.
        k.shape(rr(14, 3, 16, 22, 2), rgb(56, 80, 200));
        k.shape(poly({{22, 6}, {27, 12}, {17, 12}}), rgb(255, 96, 96), pal::ink, 1);
        k.shape(poly({{17, 16}, {27, 16}, {22, 22}}), rgb(120, 220, 255), pal::ink, 1);
        const double s = k.scale();
        k.done();
        stamp(img, pixText("5"), box.left() + int(std::lround(5 * s)), box.top() + int(std::lround(14 * s)), pal::red);
        break;
    }
    case 6: {  // dice track: a die on a path
        k.shape(rr(4, 4, 24, 24, 5), pal::white);
        for (QPointF p :
             {QPointF(10.5, 10.5), QPointF(21.5, 10.5), QPointF(16, 16), QPointF(10.5, 21.5), QPointF(21.5, 21.5)})
            k.solid(oval(p.x() - 2.5, p.y() - 2.5, 5, 5), p == QPointF(16, 16) ? pal::red : pal::ink);
        break;
    }
    default: break;
    }
}

// ---------------------------------------------------------------- hands

void hand(QImage& img, const QRect& box, int which, HandLook look)
{
    // Everything below is in units of an 80x80 hand; in a 40-pixel box the scale is 0.5 and
    // outlines drop to one pixel.
    Sketch k(img, box, 80);
    const bool lost = look == HandLook::Lost;
    const QRgb skin = lost ? rgb(170, 176, 200) : pal::skin;
    const QRgb shade = lost ? rgb(124, 130, 160) : pal::skinDark;
    const QRgb sleeve = lost ? rgb(96, 100, 120) : rgb(60, 96, 210);

    QList<QPainterPath> body;    // drawn as one silhouette
    QList<QPainterPath> folded;  // bent fingers: knuckles with lines between
    QPainterPath thumb;          // drawn last, over the palm, with its own line
    bool thumbOver = true;
    const QPainterPath palm = rr(17, 34, 46, 36, 11);
    // A bent finger ends at y 46, well inside the palm that starts at 34, and is rounded by half
    // its width. In the rock, neighbours touch edge to edge, so their outlines become the lines
    // between the knuckles.
    auto bent = [&](double x, double top, double w) { folded << rr(x, top, w, 46 - top, w / 2); };
    switch (which) {
    case 0:  // rock
        bent(19, 25, 11);
        bent(30, 23, 11);
        bent(41, 24, 11);
        bent(52, 28, 10);
        thumb = rr(13, 44, 36, 13, 6.5);
        break;
    case 1:  // scissors
        // The pivot lies low on the finger, inside the palm, so the tip swings out while the root
        // stays attached.
        body << turned(rr(19, 5, 11, 44, 5.5), {24.5, 46}, -13);
        body << turned(rr(31, 2, 11, 47, 5.5), {36.5, 46}, 9);
        bent(41, 27, 11);
        bent(52, 30, 10);
        thumb = rr(15, 46, 34, 13, 6.5);
        break;
    // Any value other than 0 and 1 ends up here.
    default:  // paper
        body << turned(rr(18, 10, 11, 40, 5.5), {23.5, 46}, -17);
        body << turned(rr(29, 4, 11, 46, 5.5), {34.5, 46}, -5);
        body << turned(rr(40, 7, 11, 43, 5.5), {45.5, 46}, 7);
        body << turned(rr(51, 16, 10, 34, 5), {56, 48}, 20);
        thumb = turned(rr(2, 44, 30, 12, 6), {30, 50}, 32);
        // An open thumb joins the silhouette, so that no line separates it from the palm.
        thumbOver = false;
        break;
    }
    // The sleeve, then the whole hand's silhouette in ink, then the skin.
    k.shape(rr(22, 64, 36, 20, 2), sleeve);
    k.solid(rr(22, 64, 36, 4, 1), lighter(sleeve, 0.35));
    QList<QPainterPath> all = body;
    all << palm;
    all += folded;
    if (!thumbOver)
        all << thumb;
    // All halos must come before all fills. Doing both part by part would draw one part's ink
    // across the skin of its neighbour, leaving lines at the joints.
    for (const auto& p : all)
        k.halo(p);
    for (const auto& p : all)
        k.solid(p, skin);
    // Shade down the right side of the palm and the fingers.
    k.painter().save();
    // setClipPath replaces the clip to the box; the save and restore around it bring that back for
    // the next part.
    k.painter().setClipPath(palm);
    k.solid(rr(52, 30, 20, 44, 0), shade);
    k.painter().restore();
    for (const auto& p : folded) {
        k.shape(p, skin, pal::ink, 1);
        k.painter().save();
        k.painter().setClipPath(p);
        const QRectF b = p.boundingRect();
        k.solid(rr(b.right() - 3, b.top(), 3, b.height(), 0), shade);
        k.painter().restore();
    }
    for (const auto& p : body) {
        k.painter().save();
        k.painter().setClipPath(p);
        const QRectF b = p.boundingRect();
        // The strip starts 2.5 units right of the middle of the finger's bounding box and stands
        // upright; the clip gives it the finger's slanted edge.
        k.solid(turned(rr(b.center().x() + 2.5, b.top(), 6, b.height(), 0), b.center(), 0), shade);
        k.painter().restore();
    }
    if (thumbOver) {
        k.shape(thumb, skin);
        k.painter().save();
        k.painter().setClipPath(thumb);
        k.solid(rr(0, 53, 80, 6, 0), shade);
        k.painter().restore();
        // The shading has covered the inner half of the thumb's lower outline, so the line is
        // drawn again. Without NoBrush the shade colour left by solid() would fill the whole
        // thumb.
        k.painter().setBrush(Qt::NoBrush);
        QPen pen(QColor::fromRgb(pal::ink), k.ow());
        pen.setCosmetic(true);
        k.painter().setPen(pen);
        k.painter().drawPath(thumb);
    }
    if (lost) {
        // Knocked out: a red cross over the grey hand.
        k.stroke({14, 14}, {66, 66}, pal::ink, 9 * k.scale());
        k.stroke({66, 14}, {14, 66}, pal::ink, 9 * k.scale());
        k.stroke({15, 15}, {65, 65}, rgb(236, 40, 48), 5 * k.scale());
        k.stroke({65, 15}, {15, 65}, rgb(236, 40, 48), 5 * k.scale());
    }
}

// ---------------------------------------------------------------- reel symbols

void reelSymbol(QImage& img, const QRect& box, Symbol s)
{
    Sketch k(img, box, 64);
    switch (s) {
    case Symbol::Seven: {
        const auto seven = [](double dx, double dy) {
            return poly({{10 + dx, 8 + dy},
                         {54 + dx, 8 + dy},
                         {54 + dx, 18 + dy},
                         {35 + dx, 56 + dy},
                         {21 + dx, 56 + dy},
                         {39 + dx, 20 + dy},
                         {10 + dx, 20 + dy}});
        };
        // The dark gold copy, shifted by (3,2), goes down first and shows as a thick edge at the
        // right and below.
        k.shape(seven(3, 2), pal::goldDark);
        k.shape(seven(0, 0), pal::red);
        k.solid(poly({{13, 11}, {51, 11}, {51, 13}, {13, 13}}), pal::redLight);
        break;
    }
    case Symbol::Cherry: {
        // Both stalks meet at (34,12), the leaf's pivot. Their lower ends lie inside the fruits,
        // which are drawn later and hide them.
        k.stroke({22, 40}, {34, 12}, rgb(40, 110, 40), 4 * k.scale());
        k.stroke({44, 42}, {34, 12}, rgb(40, 110, 40), 4 * k.scale());
        k.shape(turned(oval(33, 6, 20, 9), {34, 12}, -20), rgb(70, 180, 60));
        for (QPointF c : {QPointF(21, 44), QPointF(43, 46)}) {
            k.shape(oval(c.x() - 12, c.y() - 12, 24, 24), pal::red);
            k.solid(oval(c.x() - 7, c.y() - 8, 6, 5), pal::redLight);
        }
        break;
    }
    case Symbol::Bell: {
        QPainterPath b;
        b.moveTo(7, 50);
        // The curves mirror each other about x = 32 (7 and 57, 13 and 51, 14 and 50), so a change
        // on one side needs its counterpart on the other.
        b.cubicTo(13, 45, 14, 38, 14, 30);
        b.cubicTo(14, 9, 50, 9, 50, 30);
        b.cubicTo(50, 38, 51, 45, 57, 50);
        b.closeSubpath();
        // The clapper comes first; the rim covers it down to y 54 and leaves the lowest 3 units
        // showing.
        k.shape(oval(27, 47, 10, 10), pal::goldDark);
        k.shape(b, pal::gold);
        k.shape(rr(5, 47, 54, 7, 3), pal::goldDark);
        k.shape(rr(28, 3, 8, 8, 3), pal::goldDark);
        k.solid(rr(19, 20, 5, 22, 2.5), pal::goldLight);
        break;
    }
    case Symbol::Bomb: {
        k.stroke({40, 16}, {48, 7}, rgb(150, 110, 60), 3 * k.scale());
        k.shape(turned(rr(33, 14, 12, 9, 2), {39, 18}, 40), rgb(100, 100, 116));
        k.shape(oval(8, 16, 40, 40), rgb(40, 36, 56));
        k.solid(oval(15, 23, 10, 8), rgb(130, 130, 156));
        // star() opens its own painter, so this one must end first. Its scaling and clipping end
        // with it, hence the spark's centre and both radii are converted to pixels here.
        k.done();
        star(img, QPointF(box.left() + 50 * k.scale(), box.top() + 7 * k.scale()), 8 * k.scale(), 3.5 * k.scale(),
             rgb(255, 220, 60), rgb(255, 110, 30));
        break;
    }
    case Symbol::Lemon: {
        k.shape(turned(oval(6, 16, 52, 36), {32, 34}, -15), rgb(255, 230, 60));
        k.solid(turned(oval(16, 22, 14, 7), {32, 34}, -15), rgb(255, 250, 190));
        k.shape(turned(oval(34, 6, 18, 9), {43, 10}, -25), rgb(70, 180, 60));
        break;
    }
    case Symbol::Star:
        k.done();
        star(img, QPointF(box.center().x() + 0.5, box.center().y() + 1.5), 29 * k.scale(), 12 * k.scale(),
             rgb(255, 220, 40), pal::ink);
        // A smaller, paler star without outline, 2 pixels up and left of the big one, serves as
        // the highlight.
        star(img, QPointF(box.center().x() - 1.5, box.center().y() - 0.5), 12 * k.scale(), 5 * k.scale(),
             rgb(255, 250, 190), 0);
        break;
    }
}

// ---------------------------------------------------------------- dice

void dieFace(QImage& img, const QRect& box, int pips, QRgb bg)
{
    fill(img, box, bg);
    const int x = box.left(), y = box.top();
    roundRect(img, QRect(x + 2, y + 2, 36, 36), 7, pal::ink);
    roundRect(img, QRect(x + 3, y + 3, 34, 34), 6, rgb(200, 196, 212));
    // Two pixels smaller than the grey square but with the same corner, so grey remains at the
    // right and bottom as the die's shaded edge.
    roundRect(img, QRect(x + 3, y + 3, 32, 32), 6, pal::white);
    auto pip = [&](double px, double py) { disc(img, x + px, y + py, 3.6, pal::ink); };
    // Pip positions are symmetric about 20, the middle of the 40-pixel box.
    const double lo = 12, mid = 20, hi = 28;
    switch (pips) {
    case 1:
        disc(img, x + mid, y + mid, 6.2, pal::redDark);
        disc(img, x + mid, y + mid, 5.4, pal::red);
        break;
    case 2:
        pip(lo, lo);
        pip(hi, hi);
        break;
    case 3:
        pip(lo, lo);
        pip(mid, mid);
        pip(hi, hi);
        break;
    case 4:
        pip(lo, lo);
        pip(hi, lo);
        pip(lo, hi);
        pip(hi, hi);
        break;
    case 5:
        pip(lo, lo);
        pip(hi, lo);
        pip(mid, mid);
        pip(lo, hi);
        pip(hi, hi);
        break;
    // Six, and any number without a case. Three pips to a column need more room, so they are
    // slightly smaller, with rows 9 apart instead of 8.
    default:
        for (double py : {11.0, 20.0, 29.0}) {
            disc(img, x + 13, y + py, 3.3, pal::ink);
            disc(img, x + 27, y + py, 3.3, pal::ink);
        }
        break;
    }
}

// ---------------------------------------------------------------- plane

void plane(QImage& img, const QRect& box, int frame)
{
    Sketch k(img, box, 40);
    // Drawn before tail and fuselage, which cover its upper part; the tip reaches the lower edge
    // of the box at y 40.
    if (frame == 1) {  // exhaust flame behind the tail
        k.shape(poly({{16.5, 35}, {23.5, 35}, {20, 40}}), rgb(255, 150, 30), rgb(220, 60, 20), 1);
        k.solid(poly({{18.5, 35}, {21.5, 35}, {20, 38}}), rgb(255, 240, 120));
    }
    k.shape(rr(10, 30, 20, 6, 3), pal::gold);
    k.shape(rr(1.5, 14.5, 37, 9, 3.5), pal::gold);
    k.solid(rr(3, 16, 34, 2, 1), pal::goldLight);
    k.solid(oval(4.5, 16.5, 5, 5), pal::red);
    k.solid(oval(30.5, 16.5, 5, 5), pal::red);
    k.shape(rr(15, 4, 10, 34, 5), pal::red);
    k.solid(rr(17, 7, 2, 26, 1), pal::redLight);
    k.shape(oval(16.5, 11, 7, 8), rgb(40, 60, 140), pal::ink, 1);
    k.solid(oval(18, 12, 2.5, 3), rgb(150, 190, 250));
    // Frame 0 shows the propeller as one dark blade. Otherwise a wide pale bar with a short dark
    // piece stands for the blur of spinning.
    if (frame == 0) {
        k.shape(rr(8, 1.5, 24, 3, 1.5), rgb(70, 70, 86), pal::ink, 1);
    } else {
        k.solid(rr(7, 1, 26, 4, 2), rgb(196, 200, 216));
        k.shape(rr(15, 1.5, 10, 3, 1.5), rgb(70, 70, 86), pal::ink, 1);
    }
    // The hub comes last, over either propeller.
    k.shape(oval(17.5, 1.5, 5, 5), rgb(150, 150, 170), pal::ink, 1);
}

// ---------------------------------------------------------------- cards

void cardFace(QImage& img, const QRect& box, int number, QRgb table)
{
    fill(img, box, table);
    const int x = box.left(), y = box.top();
    roundRect(img, box, 7, pal::ink);
    roundRect(img, box.adjusted(1, 1, -1, -1), 6, pal::white);
    frame(img, QRect(x + 5, y + 5, 70, 110), rgb(236, 200, 200));
    const QRgb red = rgb(208, 32, 48);
    const Mask big = pixText(QString::number(number), 6, 6, 0);
    // The pale copy, 2 pixels down and right, is a shadow and must be stamped before the red
    // number.
    stamp(img, big, x + (80 - big.w) / 2 + 2, y + 26 + 2, rgb(240, 190, 190));
    stamp(img, big, x + (80 - big.w) / 2, y + 26, red);
    const Mask small = pixText(QString::number(number));
    stamp(img, small, x + 8, y + 8, red);
    // Placed by the mask's own size, so that the number keeps 8 pixels from the right and bottom
    // edges however many digits it has.
    stamp(img, small, x + 80 - 8 - small.w, y + 120 - 8 - small.h, red);
    // The number again as little diamonds, at most three in a row.
    const int rows = number > 3 ? 2 : 1;
    for (int i = 0; i < number; ++i) {
        const int row = rows == 2 ? (i < (number + 1) / 2 ? 0 : 1) : 0;
        const int inRow = rows == 2 ? (row == 0 ? (number + 1) / 2 : number / 2) : number;
        const int col = row == 0 ? i : i - (number + 1) / 2;
        // Centres each row on the card at a pitch of 13. A row of three lies at 27, 40 and 53; a
        // row of two at 33.5 and 46.5, which is why the division is by 2.0.
        const double cx = x + 40 + (col - (inRow - 1) / 2.0) * 13;
        const double cy = y + 84 + row * 14;
        polygon(img, QPolygonF({QPointF(cx, cy - 6), QPointF(cx + 5, cy), QPointF(cx, cy + 6), QPointF(cx - 5, cy)}),
                red);
    }
}

void cardBack(QImage& img, const QRect& box, QRgb table)
{
    fill(img, box, table);
    const int x = box.left(), y = box.top();
    roundRect(img, box, 7, pal::ink);
    roundRect(img, box.adjusted(1, 1, -1, -1), 6, pal::white);
    fill(img, QRect(x + 5, y + 5, 70, 110), rgb(48, 72, 190));
    // Two sets of diagonals, 8 pixels apart, cross to form a lattice that stops 2 pixels inside
    // the frame. Adding 800, a multiple of 8, keeps the difference positive without moving the
    // lines.
    for (int py = 7; py < 113; ++py)
        for (int px = 7; px < 73; ++px)
            if ((px + py) % 8 == 0 || (px - py + 800) % 8 == 0)
                put(img, x + px, y + py, rgb(100, 132, 236));
    frame(img, QRect(x + 5, y + 5, 70, 110), pal::ink);
    // The discs clear the lattice from behind the star, and the one-pixel difference in radius
    // leaves an ink ring.
    disc(img, x + 40, y + 60, 17, pal::ink);
    disc(img, x + 40, y + 60, 16, rgb(48, 72, 190));
    star(img, QPointF(x + 40, y + 61), 13, 5.5, pal::gold, pal::ink);
}

// The whole figure measures each + 4 * step, which the caller has to fit into the image.
void cascade(QImage& img, QPoint at, QSize each, QPoint step)
{
    for (int i = 0; i < 5; ++i) {
        const QRect r(at + i * step, each);
        fill(img, r, kCascadeInk);
        // Inset by one pixel on each side to leave the ink as an outline, so the rectangles must
        // be more than 2 pixels wide and high to show any colour.
        fill(img, r.adjusted(1, 1, -1, -1), i == 2 ? kCascadePink : kCascadeTeal);
    }
}

}  // namespace art
