// A recorded game: everything that reached the game from outside, in the
// order it came, each with its time in milliseconds since start-up. A
// replay hands the game the same things in the same order (the presses,
// clicks, menu commands and keys, each timer's ticks, the random draws and
// what the clock said whenever the game read it), so the game plays the
// same way on every backend. docs/recording.md describes the text.
//
// Plain C++, no toolkit.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace platform::recording {

// The first line of a recording names its format and version.
inline constexpr std::string_view kFormatName = "picotam-recording";
inline constexpr int kFormatVersion = 1;

enum class Kind {
    Press,    // a: x, b: y, c: the mouse button (MouseButton)
    Click,    // a: the picture button, in the order the window added them
    Command,  // a: the menu entry, in the order the window added them
    Key,      // a: the key (Key)
    Paint,    // the window asked for its picture again
    Close,    // the player closed the window
    Tick,     // a: the timer, in the order the window added them
    Random,   // a: the range, b: its use, c: the value drawn
    Clock,    // the game read the clock: it said `at`
};

struct Event {
    Millis at = 0;
    Kind kind = Kind::Clock;
    int a = 0;
    int b = 0;
    int c = 0;
    // Delivered by the same wait as the wait's input or tick before it (the
    // handler of that one may have drawn, read the clock or waited in
    // between).
    bool sameWait = false;

    bool delivered() const { return kind != Kind::Random && kind != Kind::Clock; }
    friend bool operator==(const Event&, const Event&) = default;
};

// A recording that cannot be read: what() names the line and what is wrong
// with it ("line 7: unknown event \"jump\"").
class FormatError : public std::runtime_error {
public:
    FormatError(int line, const std::string& what);
    int line() const { return line_; }

private:
    int line_;
};

// The recording's text, first line included.
std::string write(const std::vector<Event>& events);
// The events of a recording's text; throws FormatError for a text of
// another format or version, or a damaged one.
std::vector<Event> read(std::string_view text);

// One line's text for an event, without its line end ("412 press 160 200
// left").
std::string describe(const Event& event);

}  // namespace platform::recording
