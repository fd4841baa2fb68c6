// The page's test hook, in the hooked build only (PICOTAM_WEB_HOOK: the
// program of build/web/hook-site, which tests/web/test_replay.py opens;
// the site players get has none of it). docs/recording.md says how a test
// uses it.
//
// What the test asks for is on the page before the program starts
// (window.picotamHook, read by shell/page/recording.js): either the game is
// taken down as the player plays it, or a recording is replayed on a
// virtual clock as fast as the program runs. Either way the page keeps the
// replay log of every present and sound request, as the headless backend
// writes it, and the picture of one present if asked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"
#include "platform/recording.h"

namespace platform::web {

class TestHook {
public:
    // Reads what the test asked for; a recording it cannot read is refused
    // here (recording::FormatError).
    void start();
    // The program stops with a reason the test reads (a refused recording,
    // a replay that parted from it).
    static void failed(const std::string& reason);

    recording::Recorder* recorder() { return recorder_.get(); }
    recording::Replayer* replayer() { return replayer_.get(); }

    // The test has asked the player's game to end (recording): from now on
    // the game gets nothing more, as a replay gets nothing past its
    // recording's end. pollEnding asks the page, as a wait begins (the test
    // can ask only while the program rests, in a wait that has delivered
    // nothing yet).
    bool pollEnding();
    bool ending() const { return ending_; }
    // The game's draws once it has ended (as a replay's past its end).
    recording::DrawsPastTheEnd pastTheEnd;

    // The clock as the game's log reads it: the time of the last thing
    // taken down or handed over, never the page's own.
    Millis logTime() const { return logTime_; }
    void moveTo(Millis at);

    // What reaches the game, taken down while recording.
    void delivered(const recording::Event& event);
    Millis readClock(Millis pageClock);
    void drew(int range, int use, int value);

    // A present: its log line, and its picture if the test asked for it.
    void presented(const recording::Frame& frame);
    void playedOnce(const std::uint8_t* image, std::size_t size);
    void playedLoop(const std::uint8_t* image, std::size_t size);
    void stopped(const std::uint8_t* image);

    // Planted differences for the test that a replay catches them: the
    // picture button of this number sits a pixel lower than the game puts
    // it (-1: none).
    int plantedButton() const { return plantedButton_; }

private:
    // A sound request's log line (kind: once, loop or stop), to the page.
    void sounded(std::string_view kind, const std::uint8_t* image, std::size_t size);

    std::unique_ptr<recording::Recorder> recorder_;
    std::unique_ptr<recording::Replayer> replayer_;
    bool ending_ = false;
    Millis logTime_ = 0;
    int presents_ = 0;
    int pictureOf_ = 0;
    int plantedButton_ = -1;
    recording::Log log_;
};

// The program's one hook.
TestHook& testHook();

}  // namespace platform::web
