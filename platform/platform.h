// The services the game needs from its surroundings: the application with
// its event pump and clock, the main window with its buttons, menu and
// timers, a one-voice sound player and a random source.
//
// Three backends implement them: the real one (platform/qt: Qt widgets and
// SDL audio), the headless one (platform/headless: virtual clock, scripted
// input, recorded output) that the tests drive, and the browser one
// (platform/web: a web page, built with Emscripten). Game code sees only this
// file, controls.h (the window's parts, which the mini-games need alone),
// surface.h and file.h: reading the data files is the one service of
// the contract outside its interface classes (tests/layers.cmake checks).
//
// Every backend can replay a recorded game (platform/recording.h), and the
// same recording must give the same log on each. For that a backend in a
// replay opens a wait (recording::Waits) for each pump of its events
// (processEvents, waitForEvents, each turn of its top-level loop) and hands
// the game there exactly the inputs and ticks the recording has in that
// wait, in order, and nothing else (no paint, input or timer of its own);
// answers now() and random() from the recording, and keeps its own clock
// (for the log's lines and the timers' schedule) at the time of the last
// input, tick or clock read handed over; hands an input on under the rules
// below (a press on a picture button in sight goes to the button; nothing
// while the window is disabled); ticks a timer only where the recording does,
// through the shared TimerQueue; logs (recording::Log) what the window shows
// and the state of its controls as they really are; and ends the game at the
// recording's end. docs/recording.md says it at length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/controls.h"
#include "platform/surface.h"

namespace platform {

// A data file the game cannot use. what() is the game's own words for the
// error box; reason() what really went wrong, for standard error and bug
// reports ("seg.bmp: Too many open files"), or nothing.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason))
    { }
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

std::string cannotOpenMessage(const std::string& fileName);  // "ﾌｧｲﾙ %s は開けません"
std::string invalidBitmapMessage();                          // "ﾋﾞｯﾄﾏｯﾌﾟｲﾒｰｼﾞが不正です"

enum BorderIcon : unsigned { biSystemMenu = 1u, biMinimize = 2u };
using BorderIcons = unsigned;

// A close request reaches the game only while the window is enabled and has
// its system menu (and with it the close box).
constexpr bool closeAllowed(bool enabled, BorderIcons icons) { return enabled && (icons & biSystemMenu) != 0; }

// The main window. Its client area is the board; client coordinates are
// board coordinates.
class Form {
public:
    virtual ~Form() = default;

    virtual void setCaption(const std::string& caption) = 0;
    virtual void setIcon(const Surface& icon) = 0;
    virtual void setClientSize(int width, int height) = 0;  // fixed: no resize, no maximize
    virtual void setBorderIcons(BorderIcons icons) = 0;     // never unmaps the window
    virtual BorderIcons borderIcons() const = 0;
    // A disabled window looks the same as an enabled one; it only takes no
    // press, click, key, menu command or close request.
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    virtual void setHandCursor() = 0;  // client area and buttons

    // Shows picture at (0, 0) of the client area. Synchronous: the window
    // shows it when the call returns.
    virtual void present(const Surface& picture) = 0;

    // For screen readers: what the board shows now and how it is played
    // (its accessible name and description), and a short notice spoken
    // politely, without taking the focus (a new stage, the score).
    virtual void describeBoard(const std::string& name, const std::string& description) = 0;
    virtual void announce(const std::string& text) = 0;

    // transparent: the glyph colour drawn as see-through.
    virtual Button& addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent) = 0;
    // parent nullptr adds a top-level item of the menu bar.
    virtual MenuItem& addMenuItem(MenuItem* parent, const std::string& caption) = 0;
    virtual Timer& addTimer(int intervalMs) = 0;

    std::function<void()> onPaint;
    std::function<void()> onClose;                               // the close goes ahead once it returns
    std::function<void(MouseButton, int x, int y)> onMouseDown;  // client area outside the buttons
    // A key pressed while the window has the keyboard, whatever in it has
    // the focus; a key held down arrives once, not again for its repeats.
    // The buttons take no key of their own: Space and Enter come here.
    std::function<void(Key)> onKey;
};

// One voice. Every call returns at once; playback goes on in the background
// and reads the caller's bytes, which must outlive it (or be stopped first).
// image points at a RIFF wave image of at most size bytes; nothing past
// image + size is ever read. Bytes that hold no playable wave are silence.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Ends whatever plays, then plays image once.
    virtual void playOnce(const std::uint8_t* image, std::size_t size) = 0;
    // Ends whatever plays, then plays image over and over.
    virtual void playLoop(const std::uint8_t* image, std::size_t size) = 0;
    // Ends the sound if it is image's; otherwise does nothing.
    virtual void stop(const std::uint8_t* image) = 0;
    // Ends all sound for good: later requests are ignored.
    virtual void shutdown() = 0;
};

class Application {
public:
    virtual ~Application() = default;

    virtual void setTitle(const std::string& title) = 0;
    virtual const std::string& title() const = 0;
    virtual Form& mainForm() = 0;

    // Shown centred and painted before the call returns; released windows go
    // once the event loop runs.
    virtual void showSplash(const Surface& picture) = 0;
    virtual void releaseSplash() = 0;

    // The event loop: returns once the main window has closed.
    virtual int run() = 0;
    // Dispatches every pending event and returns.
    virtual void processEvents() = 0;
    // Lets the processor rest until an event arrives or the clock reaches
    // deadline, then dispatches what is pending.
    virtual void waitForEvents(Millis deadline) = 0;
    // True once the main window has closed (or the program is asked to end):
    // every wait must then return at once.
    virtual bool terminated() const = 0;
    // Ends the program as a close of the main window would.
    virtual void terminate() = 0;

    // The error box captioned with the title; returns once it is closed.
    virtual void showError(const std::string& message) = 0;

    virtual Millis now() = 0;
    // Seeds the random source from the clock.
    virtual void randomize() = 0;
    // A uniform integer in 0..n-1. use names the draw, so that a test can
    // script the values of one kind of draw; the real source ignores it.
    virtual int random(int n, int use) = 0;

    virtual SoundPlayer& sound() = 0;
};

}  // namespace platform
