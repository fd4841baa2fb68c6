// The parts of the main window the game keeps hold of: its timers, picture
// buttons and menu entries, with the input the window hands on (mouse
// buttons, keys) and the clock's unit. The rest of the contract (the window,
// the application, the sound) is in platform.h; the mini-games need only
// this, so a change there does not rebuild them.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

namespace platform {

using Millis = std::int64_t;  // monotonic, never wraps
constexpr Millis kForever = std::numeric_limits<Millis>::max();

enum class MouseButton { Left, Right, Middle };

// The keys the game takes: a second way to press, beside the mouse. Every
// other key (the menu's F10, Tab, arrows, Escape) stays the backend's.
enum class Key { Space, Enter, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9 };

// The next tick of a timer that was due at `due` and fires at `now`: an
// interval after the last one, unless that is due already (the tick came an
// interval or more late), then an interval from now. So a late timer ticks
// once, never twice in a row. Every backend schedules its timers by this.
constexpr Millis nextTick(Millis due, int interval, Millis now)
{
    const Millis next = due + interval;
    return next <= now ? now + interval : next;
}

// Created disabled. Enabling a running timer keeps its schedule; a tick that
// is due fires once, never in a burst; a timer never fires inside its own
// handler. Ticks arrive inside every wait, also while the window is disabled.
class Timer {
public:
    virtual ~Timer() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual int interval() const = 0;

    std::function<void()> onTimer;
};

// A picture button without caption. Its place is in client coordinates; a
// button whose top is at or below the client area's bottom is out of sight
// and cannot be clicked, even while shown. Clicks arrive only while the
// button is shown, enabled and the window is enabled.
class Button {
public:
    virtual ~Button() = default;
    virtual void setVisible(bool on) = 0;
    virtual bool visible() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void setTop(int top) = 0;
    virtual int top() const = 0;
    virtual int left() const = 0;
    // What a screen reader calls the button.
    virtual void setName(const std::string& name) = 0;

    std::function<void()> onClick;
};

// A menu entry. Caption "-" makes a separator. Commands arrive only while the
// entry, every entry above it and the window are enabled.
class MenuItem {
public:
    virtual ~MenuItem() = default;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual const std::string& caption() const = 0;
    virtual MenuItem* parent() const = 0;

    std::function<void()> onClick;
};

// The entry and every entry above it are enabled: the one rule by which
// every backend lets a command through (with the window enabled) and shows
// an entry greyed or not.
inline bool chainEnabled(const MenuItem& item)
{
    for (const MenuItem* p = &item; p != nullptr; p = p->parent())
        if (!p->enabled())
            return false;
    return true;
}

}  // namespace platform
