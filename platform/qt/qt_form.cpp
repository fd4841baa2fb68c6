#include "platform/qt/qt_form.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QIconEngine>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionMenuItem>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/keys.h"
#include "platform/qt/startup_report.h"
#include "platform/scoped_flag.h"

namespace platform::qt {

namespace {

// Items of the menu bar with an empty caption take a fixed bit of room, as
// on the game's own platform: the game's fourteen fillers put its last item
// to their right, on the same row. (Styles give such items anything from no
// room at all to a few pixels.)
constexpr int kFillerWidth = 8;

class MenuBarStyle : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QApplication::style()->name()) { }

    // The arrow keys and the pointer pass disabled entries by (the greyed
    // practice menu, the fillers), whatever the style does elsewhere.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override
    {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_MenuBarItem) {
            const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
            if (item != nullptr && item->menuItemType == QStyleOptionMenuItem::Normal && item->text.isEmpty())
                result.setWidth(kFillerWidth);
        }
        return result;
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
        if (item == nullptr || (element != CE_MenuBarEmptyArea && element != CE_MenuBarItem)) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        // The bar's lower edge is a line from the first pixel of the bar (or
        // of an item) to the last. On a scaled screen such a line stops short
        // of the last pixel's right end, and the row of fillers made it a
        // dashed line: draw it one pixel on, the painter's clip ends it.
        QStyleOptionMenuItem edge = *item;
        if (element == CE_MenuBarEmptyArea) {
            edge.rect.setRight(edge.rect.right() + 1);
            QProxyStyle::drawControl(element, &edge, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
        // An item draws its own piece of the edge: drawn again under it the
        // way the empty part of the bar draws it (an open item keeps its
        // highlight).
        const bool open = (option->state & State_Selected) != 0 && (option->state & State_Sunken) != 0;
        if (open)
            return;
        edge.menuItemType = QStyleOptionMenuItem::EmptyArea;
        edge.text.clear();
        edge.rect = QRect(item->rect.left(), item->rect.bottom(), item->rect.width() + 1, 1);
        QProxyStyle::drawControl(CE_MenuBarEmptyArea, &edge, painter, widget);
    }
};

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

Qt::WindowFlags flagsFor(BorderIcons icons)
{
    // Fixed size: never a maximize button.
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if ((icons & biSystemMenu) != 0)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if ((icons & biMinimize) != 0)
        flags |= Qt::WindowMinimizeButtonHint;
    return flags;
}

bool isPlayerInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease: return true;
    default: return false;
    }
}

// The row of the key table (platform/keys.h) a key event is, if any: the
// toolkit's keys for ours (Return and the keypad's Enter are Enter, the top
// row's digits and the keypad's alike), with no modifier the row refuses.
const KeyRow* tableKey(const QKeyEvent& event)
{
    static constexpr std::string_view kDigits = "123456789";
    const int key = event.key();
    std::string_view name;
    if (key == Qt::Key_Space)
        name = "Space";
    else if (key == Qt::Key_Return || key == Qt::Key_Enter)
        name = "Enter";
    else if (key == Qt::Key_F10)
        name = "F10";
    else if (key >= Qt::Key_1 && key <= Qt::Key_9)
        name = kDigits.substr(std::size_t(key - Qt::Key_1), 1);
    const KeyRow* row = keyNamed(name);
    if (row == nullptr || !row->desktop)
        return nullptr;
    const Qt::KeyboardModifiers allowed = Qt::KeypadModifier | (row->shift ? Qt::ShiftModifier : Qt::NoModifier);
    return (event.modifiers() & ~allowed) == Qt::NoModifier ? row : nullptr;
}

// The key the game takes for a key event, if any.
std::optional<Key> gameKey(const QKeyEvent& event)
{
    const KeyRow* row = tableKey(event);
    return row != nullptr ? row->game : std::nullopt;
}

// F10 alone: into the menu bar, and out of it again.
bool isMenuKey(const QKeyEvent& event)
{
    const KeyRow* row = tableKey(event);
    return row != nullptr && row->name == "F10";
}

// The keys a push button would press itself with (Select is Space on some
// keypads), with or without modifiers: the picture buttons never take them.
bool pressesAButton(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

// The line screen readers hear announcements from: always there, empty
// (nothing drawn, no room taken, no focus, no press), named by the latest
// announcement. A notification to assistive technology: Orca speaks a
// notification, name and all, each time it is shown, wherever the focus is,
// while it drops name changes of anything but the focused object. So every
// announcement hides and shows it again, the same words again too.
class AnnouncementLine : public QWidget {
public:
    explicit AnnouncementLine(QWidget* parent) : QWidget(parent)
    {
        setGeometry(0, 0, 0, 0);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    const QString& latest() const { return latest_; }

    // Before the window shows, the news waits for it: the line shows with
    // the window, and a screen reader speaks it then (start-up's board,
    // keys, score). News that came before is joined, none lost.
    void say(const QString& text)
    {
        latest_ = held_ && !isVisible() ? latest_ + "。" + text : text;
        held_ = !isVisible();
        if (!held_)
            showNews();
    }

protected:
    void paintEvent(QPaintEvent*) override { }

private:
    void showNews()
    {
        QAccessibleEvent hide(this, QAccessible::ObjectHide);
        QAccessible::updateAccessibility(&hide);
        QAccessibleEvent show(this, QAccessible::ObjectShow);
        QAccessible::updateAccessibility(&show);
    }

    QString latest_;
    bool held_ = false;
};

class AnnouncementLineAccessible : public QAccessibleWidget {
public:
    explicit AnnouncementLineAccessible(AnnouncementLine* line) : QAccessibleWidget(line, QAccessible::Notification) { }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<const AnnouncementLine*>(widget())->latest();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* announcementLineAccessible(const QString&, QObject* object)
{
    if (auto* line = dynamic_cast<AnnouncementLine*>(object))
        return new AnnouncementLineAccessible(line);
    return nullptr;
}

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QtForm& form) : form_(form) { }

protected:
    void closeEvent(QCloseEvent* event) override { form_.playerClose(*event); }

private:
    QtForm& form_;
};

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

// ------------------------------------------------------------- menu items

QtMenuItem::QtMenuItem(QtForm& form, QtMenuItem* parent, std::string caption, QAction* action)
    : form_(form), parent_(parent), caption_(std::move(caption)), action_(action)
{
    QObject::connect(action_, &QAction::triggered, action_, [this] { triggered(); });
    showEnabled();
}

void QtMenuItem::setEnabled(bool on)
{
    enabled_ = on;
    // The entries under it can be chosen only while it can: screen readers
    // see them disabled with it. Their own state stays as the game set it.
    for (const auto& item : form_.menuItems())
        item->showEnabled();
}

void QtMenuItem::showEnabled()
{
    // An entry of the bar without caption and drop-down (the fillers) is only
    // room: nothing to choose, so the pointer does not light it and the
    // arrow keys pass it by.
    const bool room = parent_ == nullptr && caption_.empty() && menu_ == nullptr && !action_->isSeparator();
    action_->setEnabled(platform::chainEnabled(*this) && !room);
}

QMenu* QtMenuItem::dropDown()
{
    if (menu_ == nullptr) {
        // Parented to the menu bar, so the drop-down counts as part of the
        // window for the input gate.
        menu_ = new QMenu(form_.window()->menuBar());
        // A drop-down may open and close with a separator line (得点リセット
        // is line, item, line): Qt would hide those.
        menu_->setSeparatorsCollapsible(false);
        action_->setMenu(menu_);
        showEnabled();
    }
    return menu_;
}

void QtMenuItem::triggered()
{
    if (form_.delivering)
        form_.delivering({0, recording::Kind::Command, recording::indexOf(form_.menuItems(), this)});
    if (form_.acceptsInput() && platform::chainEnabled(*this) && onClick)
        onClick();
}

// ----------------------------------------------------------------- timers

QtTimer::QtTimer(QtForm& form, int intervalMs, int index) : form_(form), index_(index)
{
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(intervalMs);
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this] { tick(); });
}

void QtTimer::setEnabled(bool on)
{
    if (!on)
        timer_.stop();
    else if (!timer_.isActive())  // a running timer keeps its schedule
        timer_.start();
}

void QtTimer::tick()
{
    if (inHandler_ || form_.finished())
        return;
    if (form_.delivering)
        form_.delivering({0, recording::Kind::Tick, index_});
    if (!onTimer)
        return;
    const ScopedFlag running(inHandler_);
    onTimer();
}

// ------------------------------------------------------------------- form

// Drops the player's input to the window while it is disabled, before any
// widget sees it: nothing looks pressed and nothing greys. While enabled, it
// hands the game its keys from whatever widget has the focus.
class QtForm::InputGate : public QObject {
public:
    explicit InputGate(QtForm& form) : form_(form) { }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::WindowActivate && watched == form_.window())
            form_.settleFocusSoon();
        if (event->type() == QEvent::WindowDeactivate && watched == form_.window()) {
            // A key released in another window never comes back here.
            form_.heldKeys_.releaseAll();
            return false;
        }
        if (!isPlayerInput(event->type()) || !form_.owns(watched))
            return false;
        // Whatever the press does to the menus, the keyboard must end up where
        // the game hears it.
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
            form_.settleFocusSoon();
        // Every press and release is noted, wherever it goes: a release the
        // menus or a disabled window took still ends the hold.
        const bool key = event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease;
        const bool fresh = key && form_.heldKeys_.note(*static_cast<QKeyEvent*>(event));
        // A replay plays what the recording says; the watcher's input goes
        // nowhere (closing the window aside).
        if (!form_.enabled_ || form_.replaying())
            return true;
        if (key && form_.menusHaveKeyboard() && isMenuKey(*static_cast<QKeyEvent*>(event))) {
            // F10 again leaves the menus, as Escape does from the bar.
            if (event->type() == QEvent::KeyPress && fresh)
                form_.leaveMenus();
            return true;
        }
        if (!key || form_.menusHaveKeyboard())
            return false;
        return form_.takeKey(*static_cast<QKeyEvent*>(event), fresh);
    }

private:
    QtForm& form_;
};

QtForm::QtForm() : window_(std::make_unique<MainWindow>(*this)), gate_(std::make_unique<InputGate>(*this))
{
    window_->setWindowFlags(flagsFor(icons_));
    board_ = new Board(*this, window_.get());
    // The board takes the focus when no button is in view: not a Tab stop.
    board_->setFocusPolicy(Qt::ClickFocus);
    window_->setCentralWidget(board_);
    QAccessible::installFactory(&announcementLineAccessible);  // installed again, it still answers once
    announcements_ = new AnnouncementLine(window_.get());
    QMenuBar* bar = window_->menuBar();
    bar->setNativeMenuBar(false);
    auto* barStyle = new MenuBarStyle;
    barStyle->setParent(bar);
    bar->setStyle(barStyle);
    window_->layout()->setSizeConstraint(QLayout::SetFixedSize);
    setClientSize(320, 360);
    QCoreApplication::instance()->installEventFilter(gate_.get());
    if (qgetenv("PICOTAM_TEST_PLANT") == "button-off-by-one")
        plantedShift_ = 1;
}

QtForm::~QtForm()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(gate_.get());
    timers_.clear();
    menuItems_.clear();
    buttons_.clear();
}

void QtForm::setCaption(const std::string& caption) { window_->setWindowTitle(QString::fromStdString(caption)); }

void QtForm::setIcon(const Surface& icon)
{
    windowIcon_ = QIcon(QPixmap::fromImage(toQImage(icon)));
    window_->setWindowIcon(windowIcon_);
    // The error box and the splash show it too.
    QApplication::setWindowIcon(windowIcon_);
}

void QtForm::addLargeIconSizes()
{
    // Beside the game's own icon, the other sizes the desktop icon is
    // installed in (built into the program), so that docks and task
    // switchers that show large icons need not blow up 32 x 32 pixels. Left
    // until after the first paint: decoding them and handing them to the
    // window system took a tenth of start-up.
    const QList<QSize> have = windowIcon_.availableSizes();
    // Listed without a name filter: a filter is a regular expression, and
    // compiling one took 400 KB.
    for (const QFileInfo& file : QDir(QStringLiteral(":/icons")).entryInfoList(QDir::Files)) {
        if (file.suffix() != QLatin1String("png"))
            continue;
        const QPixmap size(file.filePath());
        if (!size.isNull() && !have.contains(size.size()))
            windowIcon_.addPixmap(size);
    }
    window_->setWindowIcon(windowIcon_);
    QApplication::setWindowIcon(windowIcon_);
}

void QtForm::setClientSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    board_->setFixedSize(width, height);
    if (image_.width() != width || image_.height() != height) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::black);
        if (!image_.isNull()) {
            QPainter painter(&image);
            painter.drawImage(QPoint(0, 0), image_);
        }
        image_ = image;
    }
    window_->adjustSize();
}

void QtForm::setBorderIcons(BorderIcons icons)
{
    icons_ = icons;
    const Qt::WindowFlags flags = flagsFor(icons);
    if (QWindow* handle = window_->windowHandle()) {
        // QWidget::setWindowFlags would unmap a shown window; the native
        // window takes new decorations in place.
        window_->overrideWindowFlags(flags);
        handle->setFlags(flags);
    } else {
        window_->setWindowFlags(flags);
    }
}

void QtForm::setHandCursor()
{
    handCursor_ = true;
    board_->setCursor(Qt::PointingHandCursor);
    for (const auto& button : buttons_)
        button->widget()->setCursor(Qt::PointingHandCursor);
}

void QtForm::present(const Surface& picture)
{
    // The board shows the picture over what it showed before, clipped to
    // both; one image for the life of the window.
    const int width = std::min(picture.width(), image_.width());
    const int height = std::min(picture.height(), image_.height());
    for (int y = 0; y < height; ++y) {
        const Pixel* src = picture.row(y);
        auto* dst = reinterpret_cast<QRgb*>(image_.scanLine(y));
        for (int x = 0; x < width; ++x)
            dst[x] = 0xff000000u | src[x];
    }
    ++presents_;
    if (log_ != nullptr)
        logPresent();
    if (!painting_ && !presenting_) {  // else the paint under way draws the new picture
        const ScopedFlag showing(presenting_);
        board_->repaint();
    }
    // (Asked for in a replay only, where no paint of the window's own is
    // under way: a replayed paint runs the game's handler itself.)
    if (presents_ == pictureFrame_ && !presenting_) {
        const ScopedFlag showing(presenting_);
        picture_ = board_->grab().toImage();
    }
}

void QtForm::logPresent()
{
    // What the window shows and the state of its controls, read from the
    // widgets themselves.
    Surface shown(image_.width(), image_.height());
    for (int y = 0; y < image_.height(); ++y) {
        const auto* from = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
        Pixel* to = shown.row(y);
        for (int x = 0; x < image_.width(); ++x)
            to[x] = from[x] & 0xffffffu;
    }
    recording::Frame frame{logClock_(), shown.hash(), enabled_, {}, {}};
    for (const auto& b : buttons_) {
        const QPushButton* w = b->widget();
        frame.buttons.push_back({b->visible(), w->isEnabled(), w->x(), w->y(), b->glyph()});
    }
    for (const auto& item : menuItems_)
        frame.menu.push_back(item->enabled());
    log_->present(frame);
}

void QtForm::keepLog(recording::Log* log, std::function<Millis()> clock)
{
    log_ = log;
    logClock_ = std::move(clock);
}

void QtForm::replayOn(std::function<Millis()> clock) { queue_ = std::make_unique<TimerQueue>(std::move(clock)); }

void QtForm::replayPress(int x, int y, MouseButton button)
{
    if (!acceptsInput())
        return;
    // As the window system hands a press on: to the widget shown there (a
    // disabled one takes it and does nothing), else to the board.
    if (QWidget* under = board_->childAt(x, y)) {
        for (const auto& b : buttons_) {
            if (b->widget() == under) {
                if (under->isEnabled())
                    b->clicked();
                return;
            }
        }
    }
    if (onMouseDown)
        onMouseDown(button, x, y);
}

void QtForm::replayKey(Key key)
{
    if (acceptsInput() && onKey)
        onKey(key);
}

void QtForm::replayPaint()
{
    if (!finished_ && onPaint) {
        const ScopedFlag running(painting_);
        onPaint();
    }
    board_->update();
}

void QtForm::playerClose(QCloseEvent& event)
{
    if (replaying()) {
        // The watcher leaves the replay.
        event.setAccepted(requestClose(true));
        return;
    }
    if (delivering && !finished_ && !closing_)
        delivering({0, recording::Kind::Close});
    event.setAccepted(requestClose(false));
}

void QtForm::boardPainting()
{
    // Only a paint that the window asked for runs the game's paint handler;
    // the repaint of present() just draws.
    if (presenting_ || painting_ || finished_ || !onPaint || replaying())
        return;
    if (delivering)
        delivering({0, recording::Kind::Paint});
    const ScopedFlag running(painting_);
    onPaint();
}

Button& QtForm::addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent)
{
    auto* widget = new QPushButton(board_);
    widget->setGeometry(left + plantedShift_, top, width, height);
    const QImage image = toQImage(glyph);
    widget->setIcon(glyphIcon(image, transparent));
    widget->setIconSize(image.size());
    if (handCursor_)
        widget->setCursor(Qt::PointingHandCursor);
    buttons_.push_back(std::make_unique<QtButton>(*this, widget, left, top, glyph.hash()));
    buttons_.back()->setVisible(true);  // shown, unless parked below the board
    return *buttons_.back();
}

MenuItem& QtForm::addMenuItem(MenuItem* parent, const std::string& caption)
{
    auto* up = dynamic_cast<QtMenuItem*>(parent);
    const bool separator = caption == "-";
    QAction* action = nullptr;
    if (up == nullptr) {
        QMenuBar* bar = window_->menuBar();
        action = separator ? bar->addSeparator() : bar->addAction(QString::fromStdString(caption));
    } else {
        QMenu* menu = up->dropDown();
        action = separator ? menu->addSeparator() : menu->addAction(QString::fromStdString(caption));
    }
    menuItems_.push_back(std::make_unique<QtMenuItem>(*this, up, caption, action));
    return *menuItems_.back();
}

Timer& QtForm::addTimer(int intervalMs)
{
    if (queue_)
        return queue_->add(intervalMs);
    timers_.push_back(std::make_unique<QtTimer>(*this, intervalMs, int(timers_.size())));
    return *timers_.back();
}

void QtForm::showWindow()
{
    if (finished_)
        return;
    if (!shown_) {
        shown_ = true;
        window_->adjustSize();
        if (QScreen* screen = window_->screen()) {
            const QRect area = screen->availableGeometry();
            const QSize size = window_->frameGeometry().size();
            window_->move(area.center() - QPoint(size.width() / 2, size.height() / 2));
        }
    }
    window_->show();
}

bool QtForm::requestClose(bool force)
{
    if (finished_ || closing_)
        return false;
    if (!force && !closeAllowed(enabled_, icons_))
        return false;
    closing_ = true;
    if (closing)
        closing();
    if (onClose)
        onClose();
    finished_ = true;
    for (const auto& timer : timers_)
        timer->qtimer().stop();
    if (queue_)
        queue_->stopAll();
    window_->hide();
    if (closed)
        closed();
    return true;
}

bool QtForm::owns(const QObject* obj) const
{
    if (obj == nullptr || !obj->isWidgetType())
        return false;
    for (auto* widget = static_cast<const QWidget*>(obj); widget != nullptr; widget = widget->parentWidget()) {
        if (widget == window_.get())
            return true;
    }
    return false;
}

void QtForm::describeBoard(const std::string& name, const std::string& description)
{
    board_->setAccessibleName(QString::fromStdString(name));
    board_->setAccessibleDescription(QString::fromStdString(description));
}

void QtForm::announce(const std::string& text)
{
    static_cast<AnnouncementLine*>(announcements_)->say(QString::fromStdString(text));
}

QtForm::HeldKeys::Id QtForm::HeldKeys::idOf(const QKeyEvent& event)
{
    return event.nativeScanCode() != 0 ? Id{true, int(event.nativeScanCode())} : Id{false, event.key()};
}

bool QtForm::HeldKeys::note(const QKeyEvent& event)
{
    const Id id = idOf(event);
    if (event.type() == QEvent::KeyRelease) {
        if (!event.isAutoRepeat()) {
            down_.erase(id);
            releasedAt_[id] = event.timestamp();
        }
        return false;
    }
    // A press of a key already down is a repeat (X11 with detectable
    // auto-repeat sends them so, unflagged).
    if (!down_.insert(id).second || event.isAutoRepeat())
        return false;
    // X11 otherwise sends a repeat as a release and a press with one
    // timestamp, and the toolkit flags the pair only when the press is
    // already in when it reads the release. (Events made by a program may
    // carry no scan code, or no time at all, and their times may well
    // repeat.)
    const auto released = releasedAt_.find(id);
    return !(id.first && event.timestamp() != 0 && released != releasedAt_.end() &&
             released->second == event.timestamp());
}

void QtForm::HeldKeys::releaseAll()
{
    down_.clear();
    releasedAt_.clear();
}

bool QtForm::takeKey(const QKeyEvent& event, bool fresh)
{
    // Each key goes to the game once: on the press that starts its hold,
    // not its repeats. Its release goes nowhere either, so no button presses
    // itself on Space.
    const bool press = event.type() == QEvent::KeyPress && fresh;
    if (isMenuKey(event)) {
        if (press && acceptsInput())
            openMenuBar();
        return true;
    }
    const std::optional<Key> key = gameKey(event);
    if (key && press && delivering)
        delivering({0, recording::Kind::Key, int(*key)});
    if (key && press && acceptsInput() && onKey)
        onKey(*key);
    return key.has_value() || pressesAButton(event.key());
}

bool QtForm::menusHaveKeyboard() const
{
    // A drop-down is open, or the bar is navigated by keyboard (Alt, or
    // Escape from a drop-down): the menus' own keys rule (arrows, Enter,
    // Escape, Space). A key they pass over goes on to the window, and is
    // still not the game's. A bar that kept the focus after leaving keyboard
    // mode (nothing lit) has no keyboard to rule.
    QWidget* popup = QApplication::activePopupWidget();
    QMenuBar* bar = window_->menuBar();
    return (popup != nullptr && owns(popup)) || (bar->hasFocus() && bar->activeAction() != nullptr);
}

void QtForm::leaveMenus()
{
    while (QWidget* popup = QApplication::activePopupWidget()) {
        if (!owns(popup))
            break;
        popup->close();
    }
    window_->menuBar()->setActiveAction(nullptr);
    focusGame();
}

void QtForm::settleFocusSoon()
{
    if (settling_)
        return;
    settling_ = true;
    QTimer::singleShot(0, window_.get(), [this] {
        settling_ = false;
        settleFocus();
    });
}

void QtForm::settleFocus()
{
    if (finished_ || menusHaveKeyboard() || !window_->isActiveWindow())
        return;
    QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus != window_->menuBar() && owns(focus) && focus->isVisible() && focus->isEnabled())
        return;
    focusGame();
}

void QtForm::focusGame()
{
    for (const auto& b : buttons_) {
        QWidget* w = b->widget();
        if (w->isVisible() && w->isEnabled()) {
            w->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    board_->setFocus(Qt::OtherFocusReason);
}

void QtForm::openMenuBar()
{
    // Qt opens the menu bar on Alt alone. F10 opens the first entry that
    // can be chosen, its first item lit; from there Qt's keys rule: the
    // arrows move (past disabled entries and fillers), Enter chooses, Escape
    // goes back to the bar and then leaves it.
    QMenuBar* bar = window_->menuBar();
    for (QAction* entry : bar->actions()) {
        if (!entry->isEnabled() || !entry->isVisible() || entry->isSeparator() || entry->text().isEmpty())
            continue;
        bar->setActiveAction(entry);
        if (QMenu* menu = entry->menu()) {
            for (QAction* item : menu->actions()) {
                if (item->isEnabled() && item->isVisible() && !item->isSeparator()) {
                    menu->setActiveAction(item);
                    break;
                }
            }
        }
        return;
    }
}

}  // namespace platform::qt
