#include "platform/qt/qt_icons.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QStyle>
#include <QStyleOption>

#include <map>
#include <new>
#include <utility>

namespace platform::qt {

namespace {

// Nearest neighbour in plain code, each pixel sampled at its centre. Qt's
// own scaling hands larger pictures to its thread pool and waits for them:
// in a process that cannot start threads, start-up waited for ever.
QImage nearestScaled(const QImage& image, int width, int height)
{
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull() || image.isNull())
        return {};  // no memory for it: the icon goes without this size
    const qint64 fromWidth = image.width(), fromHeight = image.height();
    for (int y = 0; y < height; ++y) {
        const auto* from =
            reinterpret_cast<const QRgb*>(image.constScanLine(int((2 * y + 1) * fromHeight / (2 * height))));
        auto* to = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < width; ++x)
            to[x] = from[(2 * x + 1) * fromWidth / (2 * width)];
    }
    return out;
}

// A button glyph as an icon that Qt need not scale: drawn at the size in
// device pixels the button asks for, each glyph pixel a block of whole
// device pixels where that size is a whole multiple (a sharp square at two,
// three and four device pixels to the board pixel), as the board shows its
// pixels. Scaled by Qt, the glyph would come out smoothed. The transparent
// colour lets the button's face through. Each size is made when it is first
// drawn, not ahead for every scale a screen might have.
class GlyphIconEngine : public QIconEngine {
public:
    explicit GlyphIconEngine(QImage glyph) : glyph_(std::move(glyph)) { }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State) override
    {
        QPixmap& made = mode == QIcon::Disabled ? disabled_[sizeKey(size)] : sizes_[sizeKey(size)];
        if (made.isNull() && !size.isEmpty()) {
            made =
                QPixmap::fromImage(size == glyph_.size() ? glyph_ : nearestScaled(glyph_, size.width(), size.height()));
            if (mode == QIcon::Disabled && !made.isNull()) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                made = QApplication::style()->generatedIconPixmap(QIcon::Disabled, made, &option);
            }
        }
        return made;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatio() : 1.0;
        QPixmap shown = pixmap(QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)), mode, state);
        shown.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect.topLeft(), shown);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {glyph_.size()}; }
    QIconEngine* clone() const override { return new GlyphIconEngine(glyph_); }
    QString key() const override { return QStringLiteral("picotam-glyph"); }

private:
    static qint64 sizeKey(const QSize& size) { return (qint64(size.width()) << 32) | quint32(size.height()); }

    QImage glyph_;
    std::map<qint64, QPixmap> sizes_, disabled_;
};

}  // namespace

QIcon glyphIcon(const QImage& glyph, Pixel transparent)
{
    QImage image = glyph.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((row[x] & 0xffffffu) == (transparent & 0xffffffu))
                row[x] = 0;
        }
    }
    return QIcon(new GlyphIconEngine(std::move(image)));
}

QImage toQImage(const Surface& picture)
{
    QImage image(picture.width(), picture.height(), QImage::Format_RGB32);
    // Qt answers an allocation that fails with a null image, which the
    // splash then drew from and wrote into.
    if (image.isNull() && picture.width() > 0 && picture.height() > 0)
        throw std::bad_alloc();
    for (int y = 0; y < picture.height(); ++y) {
        const Pixel* src = picture.row(y);
        auto* dst = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            dst[x] = 0xff000000u | src[x];
    }
    return image;
}

}  // namespace platform::qt
