#include "platform/qt/qt_keyboard.h"

#include <QApplication>
#include <QMenuBar>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/qt/qt_form.h"
#include "platform/recording.h"

namespace platform::qt {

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

std::optional<Key> gameKey(const QKeyEvent& event)
{
    const KeyRow* row = tableKey(event);
    return row != nullptr ? row->game : std::nullopt;
}

bool isMenuKey(const QKeyEvent& event)
{
    const KeyRow* row = tableKey(event);
    return row != nullptr && row->name == "F10";
}

bool pressesAButton(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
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

HeldKeys::Id HeldKeys::idOf(const QKeyEvent& event)
{
    return event.nativeScanCode() != 0 ? Id{true, int(event.nativeScanCode())} : Id{false, event.key()};
}

bool HeldKeys::note(const QKeyEvent& event)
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

void HeldKeys::releaseAll()
{
    down_.clear();
    releasedAt_.clear();
}

// ---------------------------------------------------- the window's keyboard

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

std::unique_ptr<QObject> QtForm::makeInputGate(QtForm& form) { return std::make_unique<InputGate>(form); }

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

}  // namespace platform::qt
