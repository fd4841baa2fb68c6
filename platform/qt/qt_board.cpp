#include "platform/qt/qt_board.h"

#include <QMetaObject>
#include <QMouseEvent>
#include <QPainter>
#include <QPointF>
#include <QPushButton>
#include <QRect>

#include <cmath>
#include <cstdint>

#include "platform/qt/qt_form.h"
#include "platform/qt/startup_report.h"
#include "platform/recording.h"

namespace platform::qt {

namespace {

class Board : public QWidget {
public:
    Board(QtForm& form, QWidget* parent) : QWidget(parent), form_(form) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        form_.boardPainting();
        // The picture is in logical pixels. On a screen with a device pixel
        // ratio above 1 it is scaled into the same logical rectangle without
        // smoothing: at a ratio of 2 every picture pixel becomes a sharp 2x2
        // block.
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        const QImage& picture = form_.lastPresented();
        painter.drawImage(QRect(QPoint(0, 0), picture.size()), picture);
        if (!paintedOnce_) {
            paintedOnce_ = true;
            firstPaint();
        }
    }

    // A double click's second press comes here too (QWidget's default).
    void mousePressEvent(QMouseEvent* event) override
    {
        MouseButton button;
        switch (event->button()) {
        case Qt::LeftButton: button = MouseButton::Left; break;
        case Qt::RightButton: button = MouseButton::Right; break;
        case Qt::MiddleButton: button = MouseButton::Middle; break;
        default: return;
        }
        // The board pixel under the pointer: on a scaled screen the pointer
        // stands inside a board pixel, and rounding would hand the right or
        // lower half of every pixel to its neighbour.
        const QPointF at = exactPosition(*event);
        const int x = int(std::floor(at.x()));
        const int y = int(std::floor(at.y()));
        if (form_.delivering)
            form_.delivering({0, recording::Kind::Press, x, y, int(button)});
        if (!form_.acceptsInput() || !form_.onMouseDown)
            return;
        form_.onMouseDown(button, x, y);
    }

private:
    // Where an event is on the board, to the fraction of a pixel. Qt hands a
    // widget its position rounded to whole logical pixels; the position in
    // the window keeps the fraction. (An event made by hand may carry no
    // position in the window: its own position is all there is.)
    QPointF exactPosition(const QMouseEvent& event) const
    {
        const QPointF local = event.position();
        const QPointF inWindow = event.scenePosition() - QPointF(mapTo(window(), QPoint(0, 0)));
        const QPointF off = inWindow - local;
        return std::abs(off.x()) <= 0.5 && std::abs(off.y()) <= 0.5 ? inWindow : local;
    }

    void firstPaint()
    {
        QtForm* form = &form_;
        QMetaObject::invokeMethod(
            this,
            [form] {
                if (form->afterFirstPaint)
                    form->afterFirstPaint();
            },
            Qt::QueuedConnection);
        if (!reportFirstPaint())
            return;
        writeFirstPaintReport();
        if (exitAfterFirstPaint()) {
            // After the paint and the work left for after it, the way an end
            // request goes.
            QMetaObject::invokeMethod(
                this, [form] { form->requestClose(true); }, Qt::QueuedConnection);
        }
    }

    QtForm& form_;
    bool paintedOnce_ = false;
};

}  // namespace

QWidget* newBoard(QtForm& form, QWidget* parent) { return new Board(form, parent); }

// ---------------------------------------------------------------- buttons

QtButton::QtButton(QtForm& form, QPushButton* widget, int left, int top, std::uint64_t glyph)
    : form_(form), widget_(widget), left_(left), top_(top), glyph_(glyph)
{
    QObject::connect(widget_, &QPushButton::clicked, widget_, [this] { clicked(); });
}

void QtButton::setVisible(bool on)
{
    visible_ = on;
    showPlace();
}

void QtButton::setEnabled(bool on)
{
    enabled_ = on;
    widget_->setEnabled(on);
}

void QtButton::setName(const std::string& name) { widget_->setAccessibleName(QString::fromStdString(name)); }

void QtButton::setTop(int top)
{
    top_ = top;
    widget_->move(widget_->x(), top_);
    showPlace();
}

void QtButton::showPlace()
{
    // Parked below the board the button is out of sight: hidden from the
    // keyboard and from screen readers too (not showing, not focusable,
    // passed by Tab). The game still counts it as shown.
    const bool inSight = top_ < form_.board()->height();
    widget_->setVisible(visible_ && inSight);
    form_.settleFocusSoon();
}

void QtButton::clicked()
{
    // Below the board the button is out of sight: not even a screen reader's
    // press reaches it there. (Keys never press it: they go to the game.)
    const bool inSight = top_ < form_.board()->height();
    if (form_.delivering)
        form_.delivering({0, recording::Kind::Click, recording::indexOf(form_.buttons(), this)});
    if (form_.acceptsInput() && enabled_ && visible_ && inSight && onClick)
        onClick();
}

}  // namespace platform::qt
