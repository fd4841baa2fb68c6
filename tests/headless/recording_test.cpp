// The text of a recorded game: what a recording says survives writing and
// reading, and a file of another kind or a damaged one is refused with the
// line that is wrong.
#include <gtest/gtest.h>

#include "platform/recording.h"
#include "tests/support/printers.h"

namespace {

using platform::recording::Event;
using platform::recording::FormatError;
using platform::recording::Kind;

TEST(Recording, EveryKindOfEventSurvivesWritingAndReading)
{
    // The times must not go down, because reading refuses an event earlier than the one above it;
    // equal times, as in the two ticks at 120, are allowed. The random draw of 5 is the highest
    // its range of 6 from 0 admits. The trailing true is sameWait, and the fields left out stay at
    // their defaults.
    const std::vector<Event> events{
        {0, Kind::Clock},
        {3, Kind::Random, 6, 0, 5},
        {120, Kind::Tick, 2},
        {120, Kind::Tick, 0, 0, 0, true},
        {412, Kind::Press, 319, 359, int(platform::MouseButton::Right)},
        {500, Kind::Click, 1},
        {800, Kind::Command, 4, 0, 0, true},
        {900, Kind::Key, int(platform::Key::Digit9)},
        {901, Kind::Key, int(platform::Key::Space)},
        {950, Kind::Paint},
        {1000, Kind::Close},
    };
    const std::string text = platform::recording::write(events);
    EXPECT_EQ(text.substr(0, text.find('\n')), "picotam-recording 1");
    // The line breaks at both ends make the search match a whole line, so an extra value or a
    // stray + would fail it. Buttons and keys are written by name, not by their enum numbers.
    EXPECT_NE(text.find("\n412 press 319 359 right\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n800 command 4 +\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\n900 key 9\n"), std::string::npos) << text;
    // Whole events are compared, so values a kind does not write must come back as the defaults
    // they started with.
    EXPECT_EQ(platform::recording::read(text), events);
}

TEST(Recording, CommentsBlankLinesAndWindowsLineEndsAreRead)
{
    // The indent, the doubled spaces and the carriage returns must all drop away, leaving one
    // event whose + still sets sameWait.
    const auto events = platform::recording::read("picotam-recording 1\r\n# a miss\r\n\r\n  7   tick 1  +\r\n");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], (Event{7, Kind::Tick, 1, 0, 0, true}));
}

TEST(Recording, AFileOfAnotherKindOrVersionOrADamagedOneIsRefusedNamingTheLine)
{
    // Lines are counted from 1 with the header as the first, so the bad time in the third line is
    // reported as 3. In the last case the + after clock counts as an ordinary value, hence 1 value
    // where 0 are taken.
    const struct {
        const char* text;
        int line;
        const char* says;
    } cases[] = {
        {"", 1, "an empty file is no recording"},
        {"P6 320 360\n", 1, "not a recording of ピコタム"},
        {"picotam-recording 2\n0 clock\n", 1, "version \"2\", but this game reads version 1"},
        {"picotam-recording 1\n0 clock\nten tick 1\n", 3, "the time \"ten\" is not a number"},
        {"picotam-recording 1\n-4 clock\n", 2, "the time \"-4\""},
        {"picotam-recording 1\n50 clock\n40 clock\n", 3, "before the line above's (50)"},
        {"picotam-recording 1\n50\n", 2, "a time without an event"},
        {"picotam-recording 1\n50 jump 3\n", 2, "unknown event \"jump\""},
        {"picotam-recording 1\n50 press 1 2\n", 2, "\"press\" takes 3 values, not 2"},
        {"picotam-recording 1\n50 press 1 2 thumb\n", 2, "unknown mouse button \"thumb\""},
        {"picotam-recording 1\n50 key escape\n", 2, "unknown key \"escape\""},
        {"picotam-recording 1\n50 tick x\n", 2, "the value \"x\" is not a number"},
        {"picotam-recording 1\n50 click 2000000\n", 2, "is not a number from 0 to 1000000"},
        {"picotam-recording 1\n50 random 6 0 6\n", 2, "the value drawn, 6, is not in the range 0 to 5"},
        {"picotam-recording 1\n50 random 0 0 0\n", 2, "not in the range"},
        {"picotam-recording 1\n50 clock +\n", 2, "\"clock\" takes 0 values, not 1"},
    };
    for (const auto& c : cases) {
        try {
            platform::recording::read(c.text);
            // Reached only when read returns. An exception of a type other than FormatError is not
            // caught here and ends the test, leaving the remaining cases untried.
            ADD_FAILURE() << "read without a word: " << c.text;
        } catch (const FormatError& error) {
            EXPECT_EQ(error.line(), c.line) << c.text;
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
            // Searching backwards from position 0 can match only at the very start, so this checks
            // the prefix of the message.
            EXPECT_EQ(std::string(error.what()).rfind("line " + std::to_string(c.line) + ": ", 0), 0u) << error.what();
        }
    }
}

}  // namespace

namespace {

// A busy window hands over what is pending in one wait; a replay hands the
// same ones over in one wait, and leaves the next wait's for the next.
TEST(Recording, WhatOneWaitDeliveredTheReplayDeliversInOneWait)
{
    using platform::recording::Recorder;
    using platform::recording::Replayer;
    using platform::recording::Waits;
    Recorder recorder;
    {
        // A wait lasts as long as its Wait object, so the braces decide which deliveries belong
        // together.
        const Waits::Wait first(&recorder.waits);
        recorder.delivered({10, Kind::Tick, 0});
        {
            // Opened while the first wait is still open. When it ends, deliveries count towards
            // the outer wait again, which has already handed over the tick at 10.
            const Waits::Wait nested(&recorder.waits);  // the tick's handler waits
            recorder.delivered({12, Kind::Key, 0});
        }
        // The draw takes a place in the list without being a delivery: the events are tick, key,
        // draw, tick, click, so the outer wait's second tick is number 3 and is still marked
        // sameWait.
        recorder.drew(12, 6, 0, 4);
        recorder.delivered({12, Kind::Tick, 1});
    }
    {
        const Waits::Wait second(&recorder.waits);
        recorder.delivered({30, Kind::Click, 0});
    }
    const std::vector<Event>& events = recorder.events();
    ASSERT_EQ(events.size(), 5u);
    EXPECT_FALSE(events[1].sameWait) << "the nested wait's first delivery is its own";
    EXPECT_TRUE(events[3].sameWait) << "the outer wait's second tick";
    EXPECT_FALSE(events[4].sameWait) << "the next wait's click";

    // Going through the text shows that the grouping into waits survives in the file, not just in
    // memory.
    Replayer replayer(platform::recording::read(platform::recording::write(events)));
    {
        const Waits::Wait first(&replayer.waits);
        ASSERT_NE(replayer.next(), nullptr);
        {
            const Waits::Wait nested(&replayer.waits);
            const Event* key = replayer.next();
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->kind, Kind::Key);
            // The recording goes on with the draw and then the outer wait's tick; neither may come
            // out here.
            EXPECT_EQ(replayer.next(), nullptr) << "the nested wait gave the outer wait's tick";
        }
        // The draw has to be asked for at its place between the key and the tick, with the range
        // it was recorded with, and gives back the recorded 4.
        EXPECT_EQ(replayer.draw(6, 0), 4);
        const Event* tick = replayer.next();
        ASSERT_NE(tick, nullptr);
        EXPECT_EQ(tick->a, 1);
        EXPECT_EQ(replayer.next(), nullptr) << "the first wait gave the second wait's click";
    }
    // The first wait must have ended before this one opens; only then may the click be handed
    // over.
    const Waits::Wait second(&replayer.waits);
    ASSERT_NE(replayer.next(), nullptr);
    EXPECT_EQ(replayer.now(), 30);
    EXPECT_TRUE(replayer.finished());
}

}  // namespace

namespace {

// Two logs of one recording: where they part, the frame, the time and what
// the game had last been handed are named; the same logs part nowhere.
TEST(Recording, TwoLogsOfOneRecordingPartAtTheFrameTheFirstDifferenceIsIn)
{
    using platform::recording::firstDifference;
    const std::vector<Event> events{
        {0, Kind::Clock},
        {40, Kind::Tick, 1},
        {95, Kind::Press, 10, 20, 0},
        {95, Kind::Random, 6, 0, 2},
        {300, Kind::Key, int(platform::Key::Space)},
    };
    const std::vector<std::string> want{"0 present aa window on", "40 present bb", "95 sound once cc", "100 present dd",
                                        "300 present ee"};
    EXPECT_FALSE(firstDifference(want, want, events)) << "the same logs part nowhere";

    struct Case {
        const char* what;
        std::vector<std::string> got;
        std::size_t line;
        int frame;
        platform::Millis at;
        const char* doing;
    };
    // When one log ends early, the difference lies on the first line only the other has, and its
    // time comes from there: 300 from the expected log, 310 from the longer replay.
    const std::vector<Case> cases{
        {"a present's picture", {want[0], want[1], want[2], "100 present d0", want[4]}, 4, 3, 100, "line 4"},
        {"a sound between presents", {want[0], want[1], "95 sound loop cc", want[3], want[4]}, 3, 2, 95, "line 4"},
        {"the first present", {"0 present ab window on"}, 1, 1, 0, "nothing had been handed"},
        {"a replay that stops early", {want[0], want[1], want[2], want[3]}, 5, 4, 300, "line 6"},
        {"a replay that goes on", {want[0], want[1], want[2], want[3], want[4], "310 present ff"}, 6, 5, 310, "line 6"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto d = firstDifference(c.got, want, events);
        // Stops the test before an empty result is dereferenced below.
        ASSERT_TRUE(d);
        EXPECT_EQ(d->line, c.line);
        EXPECT_EQ(d->frame, c.frame);
        EXPECT_EQ(d->at, c.at);
        EXPECT_NE(d->doing.find(c.doing), std::string::npos) << d->doing;
        const std::string message = platform::recording::describe(*d, "the page", "miss.rec");
        EXPECT_NE(message.find("the page's replay of miss.rec parts from the expected log at frame " +
                               std::to_string(c.frame) + " (log line " + std::to_string(c.line)),
                  std::string::npos)
            << message;
    }
    // An empty line is kept, so that log line numbers stay true, and a last line without a line
    // break still counts.
    EXPECT_EQ(platform::recording::lines("a\r\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

}  // namespace
