#include "tools/common/window_picture.h"

#include <QRect>

namespace tools {

namespace {

// A picture button's face: light grey, raised, with a dark outline.
constexpr QRgb kFaceOutline = qRgb(96, 96, 104);
constexpr QRgb kFace = qRgb(228, 228, 232);
constexpr QRgb kFaceLight = qRgb(252, 252, 252);
constexpr QRgb kFaceShadow = qRgb(168, 168, 178);

void drawButton(QImage& image, const platform::headless::HeadlessButton& b)
{
    const QRect r(b.left(), b.top(), b.width(), b.height());
    auto fill = [&image](const QRect& area, QRgb c) {
        const QRect q = area.intersected(image.rect());
        for (int y = q.top(); y <= q.bottom(); ++y)
            for (int x = q.left(); x <= q.right(); ++x)
                image.setPixel(x, y, c);
    };
    fill(r, kFaceOutline);
    fill(r.adjusted(1, 1, -1, -1), kFace);
    fill(QRect(r.left() + 1, r.top() + 1, r.width() - 2, 1), kFaceLight);
    fill(QRect(r.left() + 1, r.top() + 1, 1, r.height() - 2), kFaceLight);
    fill(QRect(r.left() + 1, r.bottom() - 1, r.width() - 2, 1), kFaceShadow);
    fill(QRect(r.right() - 1, r.top() + 1, 1, r.height() - 2), kFaceShadow);
    // The glyph in the middle; its background colour lets the face through.
    const platform::Surface& g = b.glyph;
    const int gx = r.left() + (r.width() - g.width()) / 2, gy = r.top() + (r.height() - g.height()) / 2;
    for (int y = 0; y < g.height(); ++y)
        for (int x = 0; x < g.width(); ++x)
            if (g.pixel(x, y) != b.transparent && image.rect().contains(gx + x, gy + y))
                image.setPixel(gx + x, gy + y, 0xff000000u | g.pixel(x, y));
}

}  // namespace

// The game parks a button out of sight below the board: only those on it show.
QImage windowPicture(const platform::Surface& board, const platform::headless::HeadlessForm& window)
{
    const platform::Surface& s = board;
    QImage image(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x)
            image.setPixel(x, y, 0xff000000u | s.pixel(x, y));
    for (const auto& b : window.buttons())
        if (b->visible() && b->top() < s.height())
            drawButton(image, *b);
    return image;
}

}  // namespace tools
