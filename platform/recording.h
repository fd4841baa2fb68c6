// A recorded game: everything that reached the game from outside, in the
// order it came, each with its time in milliseconds since start-up. A
// replay hands the game the same things in the same order (the presses,
// clicks, menu commands and keys, each timer's ticks, the random draws and
// what the clock said whenever the game read it), so the game plays the
// same way on every backend. docs/recording.md describes the text.
//
// Plain C++, no toolkit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "platform/timer_queue.h"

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

// ------------------------------------------------------------- replay log
//
// What a replay shows and plays, a line each, so that two backends'
// replays of one recording compare line by line: every present with the
// screen's hash and the state of the window's controls, and every sound
// request.

struct ButtonState {
    bool visible = false;
    bool enabled = false;
    int left = 0;
    int top = 0;
    std::uint64_t glyph = 0;  // Surface::hash of its picture
};

struct Frame {
    Millis at = 0;
    std::uint64_t screen = 0;  // Surface::hash of the picture presented
    bool enabled = false;      // the window
    std::vector<ButtonState> buttons;
    std::vector<bool> menu;  // each entry's own enabled state, in the order added
};

// "1046 present 0f3a... window on; buttons 1 1 252 296 9c41... | 0 1 252 400 77e0...; menu 1011",
// or only "1046 present 0f3a..." while the controls are as they were at the
// present before (controls: what the last line said of them; updated).
std::string logLine(const Frame& frame, std::string& controls);
// "1046 sound once 5d1e..." (kind: once, loop or stop; the sound by a hash of its bytes)
std::string soundLine(Millis at, std::string_view kind, const std::uint8_t* image, std::size_t size);

// A replay's log as a backend keeps it: a line for every present and every
// sound request, in the order they came.
class Log {
public:
    void present(const Frame& frame) { lines_.push_back(logLine(frame, controls_)); }
    // kind: once, loop or stop. A stop says no length: its sound is hashed
    // by the bytes it was last played with (none if it never was).
    void sound(Millis at, std::string_view kind, const std::uint8_t* image, std::size_t size);
    const std::vector<std::string>& lines() const { return lines_; }
    // The log's text, each line ended.
    std::string text() const;

private:
    std::vector<std::string> lines_;
    std::string controls_;  // as the log last said them
    std::map<const std::uint8_t*, std::size_t> played_;
};

// Where a replay's log first parts from the expected one.
struct Difference {
    std::size_t line = 0;  // the logs' line, from 1
    int frame = 0;         // the present's number, from 1: the present on that line or the last one before it
    Millis at = 0;         // the time on the line (of the expected log, or the replayed one where it ran out)
    std::string got;       // the replayed log's line, or "(the end)"
    std::string want;      // the expected log's line, or "(the end)"
    std::string doing;     // the recording's last input or tick at or before `at`, with its line
};

// The first line where got and want differ, if any (events: the recording
// both logs came from, to say what the game was doing then).
std::optional<Difference> firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want,
                                          const std::vector<Event>& events);
// For a failure: "the desktop's replay of miss.rec parts from the expected
// log at frame 41 (log line 57, 2210 ms; the game had just been handed line
// 88 of the recording: 2210 key space)", then both lines.
std::string describe(const Difference& difference, std::string_view backend, std::string_view game);
// A log's lines, without their line ends.
std::vector<std::string> lines(std::string_view text);

// ------------------------------------------------------------------- waits

// The backend's pumps of its events, nested while a handler waits: for each
// open one, whether it has delivered an input or tick yet.
class Waits {
public:
    // For the life of one pump (nothing without waits to keep).
    class Wait {
    public:
        explicit Wait(Waits* waits);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

    private:
        Waits* waits_;
    };

    // Whether the innermost open wait has delivered anything.
    bool delivering() const { return !open_.empty() && open_.back(); }
    // It delivers something now.
    void deliver();

private:
    std::vector<bool> open_;
};

// ---------------------------------------------------------------- recorder

// Takes down a game as a backend hands it things: the backend opens a wait
// for each pump of its events (nested while a handler waits) and tells what
// each delivered, and the game's draws and clock reads.
class Recorder {
public:
    Waits waits;

    // An input or a tick, about to reach the game (or be refused by the
    // window: a replay refuses it the same way).
    void delivered(Event event);
    void drew(Millis at, int range, int use, int value);
    void readClock(Millis at);

    const std::vector<Event>& events() const { return events_; }

private:
    std::vector<Event> events_;
};

// The draws of a game whose recording has ended (its window closing, while
// the game still runs on until it looks): 0, 1, 2 ... in turn over each
// range, the same on every backend, so that a draw the game repeats until
// it differs from the others comes to an end.
class DrawsPastTheEnd {
public:
    int next(int range) { return int(count_++ % std::uint64_t(range)); }

private:
    std::uint64_t count_ = 0;
};

// What a replay found the game doing where the recording says otherwise:
// names the recording's line and what the game did instead.
class Diverged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Hands a recorded game back, for a backend that replays: in each pump of
// its events the backend asks next() for the input or tick to deliver, and
// the game's draws and clock reads come from here.
class Replayer {
public:
    explicit Replayer(std::vector<Event> events) : events_(std::move(events)) { }

    Waits waits;

    // The input or tick the open wait delivers next, if the recording has
    // one there; the replay's clock is then at its time.
    const Event* next();
    int draw(int range, int use);  // throws Diverged
    Millis readClock();            // throws Diverged
    // The draws once the recording has ended.
    DrawsPastTheEnd pastTheEnd;
    // Where the replay stands: the time of the last event handed over.
    Millis now() const { return now_; }
    bool finished() const { return at_ >= events_.size(); }
    // The recording's line of the next event (for messages).
    std::string whereNext() const;
    // Hands deliver, in order, every input and tick the recording has for
    // the open wait, as long as open() says the window can take one (it runs
    // before each: a replay at the recording's own speed waits there);
    // whether it handed any.
    bool handOver(const std::function<bool()>& open, const std::function<void(const Event&)>& deliver);
    // The next event of any kind, or nullptr at the end: a replay at the
    // recording's own speed waits for its time.
    const Event* upcoming() const { return finished() ? nullptr : &events_[at_]; }
    // After a wait that the recording delivered nothing in, with the wait's
    // deadline: whether the recording has ended (the game ends with it).
    // Throws Diverged where the game waits for ever and the recording goes on.
    bool endedAfterWait(Millis deadline) const;

private:
    const Event& expect(Kind kind, const char* what);

    std::vector<Event> events_;
    std::size_t at_ = 0;
    Millis now_ = 0;
};

// The window's button, menu entry or timer a recorded event names, by its
// place in the order the window added them (event.a); Diverged if the
// window has no such one.
template <typename T> T& named(const std::vector<std::unique_ptr<T>>& list, const Event& event, std::string_view what)
{
    if (event.a < 0 || std::size_t(event.a) >= list.size())
        throw Diverged("the recording's " + describe(event) + " names a " + std::string(what) +
                       " the window does not have");
    return *list[std::size_t(event.a)];
}

// The timer a recorded tick names, from the window's queue; Diverged if
// the window has no such one or it is stopped.
QueuedTimer& runningTimer(const TimerQueue& timers, const Event& event);

// The place of item in list, as a recording names it.
template <typename T> int indexOf(const std::vector<std::unique_ptr<T>>& list, const T* item)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == item)
            return int(i);
    return -1;
}

}  // namespace platform::recording
