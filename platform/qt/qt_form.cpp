#include "platform/qt/qt_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QLayout>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <string>
#include <utility>

#include "platform/qt/qt_accessibility.h"
#include "platform/qt/qt_icons.h"
#include "platform/scoped_flag.h"

namespace platform::qt {

namespace {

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

class MainWindow : public QMainWindow {
public:
    explicit MainWindow(QtForm& form) : form_(form) { }

protected:
    void closeEvent(QCloseEvent* event) override { form_.playerClose(*event); }

private:
    QtForm& form_;
};

}  // namespace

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

QtForm::QtForm() : window_(std::make_unique<MainWindow>(*this)), gate_(makeInputGate(*this))
{
    window_->setWindowFlags(flagsFor(icons_));
    board_ = newBoard(*this, window_.get());
    // The board takes the focus when no button is in view: not a Tab stop.
    board_->setFocusPolicy(Qt::ClickFocus);
    window_->setCentralWidget(board_);
    announcements_ = new AnnouncementLine(window_.get());
    setUpMenuBar(*window_->menuBar());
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

void QtForm::announce(const std::string& text) { announcements_->say(QString::fromStdString(text)); }

}  // namespace platform::qt
