/*
 * Turns a session of play into text and back, and replays it so that the run can be compared with
 * an expected log. Recorder gathers events in the order they happen: input handed to the game,
 * numbers drawn, clock reads. write() and read() carry that list through a line format. Replayer
 * walks it with a single position, hands the input over, answers draws and clock reads from it,
 * and throws Diverged when the game asks for something else. Both sides use Waits to tell which
 * events came within one wait. Log and firstDifference() then show where two runs part.
 */
#include "platform/recording.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <optional>

#include "platform/keys.h"

namespace platform::recording {

namespace {

// One row serves both directions: nameOf() takes the word to write from it, read() the word to
// accept and how many numbers must follow. The extra word of a press or a key is not counted here;
// read() adds it.
struct KindName {
    Kind kind;
    std::string_view name;
    int numbers;  // after the name, before a "+"
};

constexpr std::array kKinds{
    KindName{Kind::Press, "press", 2},  // and the mouse button's name
    KindName{Kind::Click, "click", 1},   KindName{Kind::Command, "command", 1}, KindName{Kind::Key, "key", 0},
    KindName{Kind::Paint, "paint", 0},   KindName{Kind::Close, "close", 0},     KindName{Kind::Tick, "tick", 1},
    KindName{Kind::Random, "random", 3}, KindName{Kind::Clock, "clock", 0},
};

// The position is what a press keeps in Event::c, so "right" is 1; reordering the names changes
// what stored events mean.
constexpr std::array<std::string_view, 3> kMouseButtons{"left", "right", "middle"};

std::string_view nameOf(Kind kind)
{
    for (const KindName& k : kKinds)
        if (k.kind == kind)
            return k.name;
    return "?";
}

// The words are views into line, so the text behind it must outlive them. A run of spaces and tabs
// parts words once, and a blank line gives an empty list.
std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        std::size_t end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        if (end > at)
            out.push_back(line.substr(at, end - at));
        at = end;
    }
    return out;
}

// The whole word must be the number: "12x", an empty word or one too large for long long gives
// nothing. A minus sign is accepted, so callers check the range themselves.
std::optional<long long> number(std::string_view word)
{
    long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (error != std::errc() || end != word.data() + word.size())
        return std::nullopt;
    return value;
}

template <std::size_t N> std::optional<int> indexOf(const std::array<std::string_view, N>& names, std::string_view word)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == word)
            return int(i);
    return std::nullopt;
}

// The game's key a recording names by word (platform/keys.h).
std::optional<int> gameKeyWorded(std::string_view word)
{
    for (int i = 0; i < kGameKeyCount; ++i)
        if (kKeyTable[std::size_t(i)].word == word)
            return i;
    return std::nullopt;
}

// Cut to 40 bytes, so that an overlong word cannot swamp the error message.
std::string quoted(std::string_view word) { return "\"" + std::string(word.substr(0, 40)) + "\""; }

}  // namespace

FormatError::FormatError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line)
{ }

// Gives the line that read() takes back: a press at 1200 ms with a 30, b 45 and c 1 becomes "1200
// press 30 45 right", with " +" after it if it shared its wait. A button or key index outside its
// table throws std::out_of_range.
std::string describe(const Event& event)
{
    std::string line = std::to_string(event.at) + " " + std::string(nameOf(event.kind));
    switch (event.kind) {
    case Kind::Press:
        line += " " + std::to_string(event.a) + " " + std::to_string(event.b) + " " +
                std::string(kMouseButtons.at(std::size_t(event.c)));
        break;
    case Kind::Key: line += " " + std::string(kKeyTable.at(std::size_t(event.a)).word); break;
    case Kind::Click:
    case Kind::Command:
    case Kind::Tick: line += " " + std::to_string(event.a); break;
    case Kind::Random:
        line += " " + std::to_string(event.a) + " " + std::to_string(event.b) + " " + std::to_string(event.c);
        break;
    case Kind::Paint:
    case Kind::Close:
    case Kind::Clock: break;
    }
    if (event.sameWait)
        line += " +";
    return line;
}

std::string write(const std::vector<Event>& events)
{
    std::string text = std::string(kFormatName) + " " + std::to_string(kFormatVersion) + "\n";
    for (const Event& event : events)
        text += describe(event) + "\n";
    return text;
}

// All or nothing: the first line that breaks a rule throws FormatError with its number, counted
// from 1, and no events are returned.
std::vector<Event> read(std::string_view text)
{
    std::vector<Event> events;
    int lineNumber = 0;
    bool named = false;
    Millis last = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        ++lineNumber;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        std::vector<std::string_view> w = words(line);
        // The format's name must be on the very first line; even a blank line or a comment ahead
        // of it is refused.
        if (!named) {
            if (w.size() != 2 || w[0] != kFormatName)
                throw FormatError(lineNumber, "not a recording of ピコタム (it must begin with \"" +
                                                  std::string(kFormatName) + " " + std::to_string(kFormatVersion) +
                                                  "\")");
            if (w[1] != std::to_string(kFormatVersion))
                throw FormatError(lineNumber, "a recording of version " + quoted(w[1]) +
                                                  ", but this game reads version " + std::to_string(kFormatVersion));
            named = true;
            continue;
        }
        if (w.empty() || w[0].front() == '#')
            continue;  // blank lines and comments

        Event event;
        const std::optional<long long> at = number(w[0]);
        if (!at || *at < 0 || *at > (1LL << 50))
            throw FormatError(lineNumber, "the time " + quoted(w[0]) + " is not a number of milliseconds");
        // Times may repeat but not go back; firstDifference() relies on this order to stop its
        // search early.
        if (*at < last)
            throw FormatError(lineNumber, "the time " + std::to_string(*at) + " is before the line above's (" +
                                              std::to_string(last) + ")");
        event.at = last = *at;
        if (w.size() < 2)
            throw FormatError(lineNumber, "a time without an event");
        const KindName* kind = nullptr;
        for (const KindName& k : kKinds)
            if (k.name == w[1])
                kind = &k;
        if (kind == nullptr)
            throw FormatError(lineNumber, "unknown event " + quoted(w[1]));
        event.kind = kind->kind;
        std::size_t next = 2;
        const int extra = event.kind == Kind::Press || event.kind == Kind::Key ? 1 : 0;
        // A "+" counts as the mark only for a delivered kind with exactly one word too many: "500
        // click 3 +" has four words where three are due, so the mark is taken off. Elsewhere it
        // stays and fails the count below.
        if (event.delivered() && w.size() == next + std::size_t(kind->numbers + extra) + 1 && w.back() == "+") {
            event.sameWait = true;
            w.pop_back();
        }
        if (w.size() != next + std::size_t(kind->numbers + extra))
            throw FormatError(lineNumber, "\"" + std::string(kind->name) + "\" takes " +
                                              std::to_string(kind->numbers + extra) + " values, not " +
                                              std::to_string(w.size() - next));
        // Numbers a kind does not have stay 0. The cap of 1000000 on the others lets them go into
        // an int without loss.
        std::array<int, 3> values{};
        for (int i = 0; i < kind->numbers; ++i) {
            const std::optional<long long> v = number(w[next]);
            if (!v || *v < 0 || *v > 1'000'000)
                throw FormatError(lineNumber, "the value " + quoted(w[next]) + " is not a number from 0 to 1000000");
            values[std::size_t(i)] = int(*v);
            ++next;
        }
        event.a = values[0];
        event.b = values[1];
        event.c = values[2];
        if (event.kind == Kind::Press) {
            const std::optional<int> button = indexOf(kMouseButtons, w[next]);
            if (!button)
                throw FormatError(lineNumber, "unknown mouse button " + quoted(w[next]));
            // The table gives a press two numbers, so c is still free for the button's index; a
            // key has none and keeps its index in a.
            event.c = *button;
        } else if (event.kind == Kind::Key) {
            const std::optional<int> key = gameKeyWorded(w[next]);
            if (!key)
                throw FormatError(lineNumber, "unknown key " + quoted(w[next]));
            event.a = *key;
        } else if (event.kind == Kind::Random && (event.a < 1 || event.c >= event.a)) {
            // A draw holds range, use and value: "random 6 2 5" passes, while "random 6 2 6" is
            // refused because 6 is not below 6.
            throw FormatError(lineNumber, "the value drawn, " + std::to_string(event.c) +
                                              ", is not in the range 0 to " + std::to_string(event.a - 1));
        }
        events.push_back(event);
    }
    if (!named)
        throw FormatError(lineNumber + 1, "an empty file is no recording");
    return events;
}

// ------------------------------------------------------------- replay log

namespace {

// Padded to 16 digits, so equal values give equal text; the 17th char is the closing zero.
std::string hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

}  // namespace

// The caller keeps controls from frame to frame. The state of window, buttons and menu is added to
// the line only when it differs from the last one written; otherwise the line holds just time and
// screen. Starting with an empty string makes the first frame write it in full.
std::string logLine(const Frame& frame, std::string& controls)
{
    std::string line = std::string("window ") + (frame.enabled ? "on" : "off") + "; buttons";
    for (std::size_t i = 0; i < frame.buttons.size(); ++i) {
        const ButtonState& b = frame.buttons[i];
        line += (i == 0 ? " " : " | ") + std::to_string(int(b.visible)) + " " + std::to_string(int(b.enabled)) + " " +
                std::to_string(b.left) + " " + std::to_string(b.top) + " " + hex(b.glyph);
    }
    line += "; menu ";
    for (const bool on : frame.menu)
        line += on ? '1' : '0';
    std::string shown = std::to_string(frame.at) + " present " + hex(frame.screen);
    if (line == controls)
        return shown;
    controls = line;
    return shown + " " + line;
}

std::string soundLine(Millis at, std::string_view kind, const std::uint8_t* image, std::size_t size)
{
    // FNV-1a over the bytes: the same sound is the same line on every backend.
    std::uint64_t h = 1469598103934665603ull;
    // The hash takes in the bytes and not the address. With size 0 the image is not touched and
    // the start value is what gets written.
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ image[i]) * 1099511628211ull;
    return std::to_string(at) + " sound " + std::string(kind) + " " + hex(h);
}

// A stop is logged with the size remembered from the last play of the same pointer, so its hash
// matches that play's line. The image must therefore still be readable at the stop; one that was
// not played before is hashed as zero bytes.
void Log::sound(Millis at, std::string_view kind, const std::uint8_t* image, std::size_t size)
{
    if (kind == "stop") {
        const auto played = played_.find(image);
        size = played != played_.end() ? played->second : 0;
    } else {
        played_[image] = size;
    }
    lines_.push_back(soundLine(at, kind, image, size));
}

std::string Log::text() const
{
    std::string text;
    for (const std::string& line : lines_)
        text += line + "\n";
    return text;
}

// Compares line by line and returns nothing if the logs are equal. A log that ends early differs
// at the first line it lacks, shown as "(the end)".
std::optional<Difference> firstDifference(const std::vector<std::string>& got, const std::vector<std::string>& want,
                                          const std::vector<Event>& events)
{
    Difference d;
    const std::string kEnd = "(the end)";
    std::size_t i = 0;
    for (; i < got.size() || i < want.size(); ++i) {
        const std::string& line = i < want.size() ? want[i] : got[i];
        // Counted before the comparison, so a frame that differs is included in its own number.
        if (line.find(" present ") != std::string::npos)
            ++d.frame;
        if (i >= got.size() || i >= want.size() || got[i] != want[i])
            break;
    }
    if (i == got.size() && i == want.size())
        return std::nullopt;
    d.line = i + 1;
    d.got = i < got.size() ? got[i] : kEnd;
    d.want = i < want.size() ? want[i] : kEnd;
    const std::string& line = d.want != kEnd ? d.want : d.got;
    // A log line begins with its time: "1500 present ..." gives 1500. The expected line is
    // preferred, and the replayed one serves when the expected log has ended.
    d.at = number(line.substr(0, line.find(' '))).value_or(0);
    // A difference ahead of the first frame, in a sound for instance, is reported as frame 1.
    d.frame = std::max(d.frame, 1);
    // The first line names the format; events start on the second.
    std::size_t handed = events.size();
    // Finds the last delivered event no later than the difference; handed keeps the value
    // events.size() if there is none.
    for (std::size_t e = 0; e < events.size() && events[e].at <= d.at; ++e)
        if (events[e].delivered())
            handed = e;
    d.doing = handed == events.size() ? "nothing had been handed to the game yet"
                                      : "the game had last been handed line " + std::to_string(handed + 2) +
                                            " of the recording: " + describe(events[handed]);
    return d;
}

std::string describe(const Difference& difference, std::string_view backend, std::string_view game)
{
    return std::string(backend) + "'s replay of " + std::string(game) + " parts from the expected log at frame " +
           std::to_string(difference.frame) + " (log line " + std::to_string(difference.line) + ", " +
           std::to_string(difference.at) + " ms; " + difference.doing + ")\n  replayed: " + difference.got +
           "\n  expected: " + difference.want;
}

// Blank lines are kept, but a newline at the end adds none: "a\n\nb\n" gives "a", "" and "b". The
// strings are copies, so text may go away afterwards.
std::vector<std::string> lines(std::string_view text)
{
    std::vector<std::string> out;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        out.emplace_back(line);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return out;
}

// --------------------------------------------------------------------- waits

Waits::Wait::Wait(Waits* waits) : waits_(waits)
{
    // A wait opens with nothing delivered in it. Waits can nest, one flag each, and must end in
    // the reverse order of their start, because the end takes off the last flag.
    if (waits_ != nullptr)
        waits_->open_.push_back(false);
}

Waits::Wait::~Wait()
{
    if (waits_ != nullptr)
        waits_->open_.pop_back();
}

void Waits::deliver()
{
    // Marks the innermost wait only; outside any wait there is nothing to mark.
    if (!open_.empty())
        open_.back() = true;
}

// ------------------------------------------------------------------ recorder

void Recorder::delivered(Event event)
{
    // The flag is taken before deliver() changes the wait's state; the other way round, the first
    // event of a wait would count as sharing it with an earlier one.
    event.sameWait = waits.delivering();
    waits.deliver();
    events_.push_back(event);
}

void Recorder::drew(Millis at, int range, int use, int value)
{
    // Draws go into the same list as the input, so a replay meets both in the order the game did.
    events_.push_back(Event{at, Kind::Random, range, use, value});
}

void Recorder::readClock(Millis at) { events_.push_back(Event{at, Kind::Clock}); }

// ------------------------------------------------------------------ replayer

std::string Replayer::whereNext() const
{
    // The first line names the format; events start on the second.
    if (finished())
        return "the end of the recording";
    return "line " + std::to_string(at_ + 2) + " (" + describe(events_[at_]) + ")";
}

// Returns nothing, and stays where it is, at the end, before a draw or clock read, or when the
// event belongs to another wait. Otherwise it steps on and moves the replay's time to the event's.
// The pointer leads into the replayer's own list.
const Event* Replayer::next()
{
    if (finished() || !events_[at_].delivered())
        return nullptr;
    const Event& event = events_[at_];
    // Mirrors what Recorder stored: of a click, a click marked "+" and an unmarked click, the
    // first wait gets two and the third is held for a later wait.
    if (event.sameWait != waits.delivering())
        return nullptr;  // it came in another wait
    waits.deliver();
    ++at_;
    now_ = event.at;
    return &event;
}

bool Replayer::handOver(const std::function<bool()>& open, const std::function<void(const Event&)>& deliver)
{
    bool any = false;
    // open is asked again before each event, since delivering one may change the answer.
    while (open()) {
        const Event* event = next();
        if (event == nullptr)
            break;
        deliver(*event);
        any = true;
    }
    return any;
}

// Draws and clock reads must come exactly where the recording has them. The end is tested first,
// so the list is not read past its last event; on a mismatch the position stays put for
// whereNext().
const Event& Replayer::expect(Kind kind, const char* what)
{
    if (finished() || events_[at_].kind != kind)
        throw Diverged(std::string("the game ") + what + " where the recording has " + whereNext());
    const Event& event = events_[at_++];
    now_ = event.at;
    return event;
}

int Replayer::draw(int range, int use)
{
    const std::string drawn = "drew a number below " + std::to_string(range) + " for use " + std::to_string(use);
    const Event& event = expect(Kind::Random, drawn.c_str());
    // The kind alone is not enough: a draw with another range or use means the game took another
    // path. expect() has already stepped on, hence at_ + 1 for the line that whereNext() would
    // have called at_ + 2.
    if (event.a != range || event.b != use)
        throw Diverged("the game " + drawn + " where the recording has line " + std::to_string(at_ + 1) + " (" +
                       describe(event) + ")");
    return event.c;
}

bool Replayer::endedAfterWait(Millis deadline) const
{
    if (finished())
        return true;
    // With events left and no deadline, nothing could end this wait, so it is reported instead of
    // hanging. A wait with a deadline may go on.
    if (deadline == kForever)
        throw Diverged("the game waits for input where the recording has " + whereNext());
    return false;
}

// A recorded tick must find its timer running; a stopped one means that the replay has already
// parted from the recording.
QueuedTimer& runningTimer(const TimerQueue& timers, const Event& event)
{
    QueuedTimer& timer = named(timers.timers(), event, "timer");
    if (!timer.enabled())
        throw Diverged("the recording's " + describe(event) + " ticks a stopped timer");
    return timer;
}

// The game gets the recorded time, not the real one, so its time-dependent choices repeat.
Millis Replayer::readClock() { return expect(Kind::Clock, "read the clock").at; }

}  // namespace platform::recording
