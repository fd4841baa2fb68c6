/*
 * Carries a test's wishes from the page to the game and the game's doings back to the page.
 * start() comes first: it asks the page for the mode and makes a recorder, a replayer or neither.
 * While recording, each input, clock read and draw goes through the recorder, and the entry it
 * appended is sent on as a line of text. Presents and sounds are logged in whatever mode, stamped
 * through the shared logTime_.
 */
#include "platform/web/test_hook.h"

#include <emscripten.h>

#include <algorithm>
#include <vector>

// The page's side is shell/page/recording.js.
// clang-format off
EM_JS(int, picotam_js_hook_mode, (), { return picotamPage.hookMode(); });
// Counts the terminating zero too, as stringToUTF8 needs room for it.
EM_JS(int, picotam_js_hook_text_size, (), { return lengthBytesUTF8(picotamPage.hookRecording()) + 1; });
EM_JS(void, picotam_js_hook_text, (char* into, int size), { stringToUTF8(picotamPage.hookRecording(), into, size); });
EM_JS(int, picotam_js_hook_picture_of, (), { return picotamPage.hookPictureOf(); });
EM_JS(int, picotam_js_hook_planted_button, (), { return picotamPage.hookPlantedButton(); });
EM_JS(int, picotam_js_hook_ending, (), { return picotamPage.hookEnding() ? 1 : 0; });
EM_JS(void, picotam_js_hook_took, (const char* line), { picotamPage.hookTook(UTF8ToString(line)); });
EM_JS(void, picotam_js_hook_logged, (const char* line, int present, int keepPicture), {
    picotamPage.hookLogged(UTF8ToString(line), present, keepPicture !== 0);
});
EM_JS(void, picotam_js_hook_failed, (const char* reason), { picotamPage.hookFailed(UTF8ToString(reason)); });
// clang-format on

namespace platform::web {

namespace {

enum Mode { kPlay = 0, kRecord = 1, kReplay = 2 };

void took(const recording::Event& event) { picotam_js_hook_took(recording::describe(event).c_str()); }

}  // namespace

void TestHook::start()
{
    pictureOf_ = picotam_js_hook_picture_of();
    plantedButton_ = picotam_js_hook_planted_button();
    switch (picotam_js_hook_mode()) {
    case kRecord: {
        recorder_ = std::make_unique<recording::Recorder>();
        // The format's own first line.
        std::string first = recording::write({});
        // Drops the text's last character; pop_back needs a string that is not empty.
        first.pop_back();
        picotam_js_hook_took(first.c_str());
        break;
    }
    case kReplay: {
        // At least one zeroed byte, so that read() gets a terminated string even if the page
        // reports size 0.
        std::vector<char> text(std::size_t(std::max(1, picotam_js_hook_text_size())));
        picotam_js_hook_text(text.data(), int(text.size()));
        replayer_ = std::make_unique<recording::Replayer>(recording::read(text.data()));
        break;
    }
    default: break;
    }
}

void TestHook::failed(const std::string& reason) { picotam_js_hook_failed(reason.c_str()); }

bool TestHook::pollEnding()
{
    // Once true it stays true, and the page is asked no more; without a recorder it is never
    // asked.
    if (recorder_ && !ending_)
        ending_ = picotam_js_hook_ending() != 0;
    return ending_;
}

// Log time never runs back: at 120, a move to 115 leaves 120.
void TestHook::moveTo(Millis at) { logTime_ = std::max(logTime_, at); }

void TestHook::delivered(const recording::Event& event)
{
    moveTo(event.at);
    recorder_->delivered(event);
    took(recorder_->events().back());
}

Millis TestHook::readClock(Millis pageClock)
{
    moveTo(pageClock);
    // Takes down the same value the game is given, logTime_, which may be later than pageClock.
    recorder_->readClock(logTime_);
    took(recorder_->events().back());
    return logTime_;
}

void TestHook::drew(int range, int use, int value)
{
    // Needs a recorder, as delivered() and readClock() do; callers check for one first.
    recorder_->drew(logTime_, range, use, value);
    took(recorder_->events().back());
}

void TestHook::presented(const recording::Frame& frame)
{
    ++presents_;
    log_.present(frame);
    // Presents count from 1, so a pictureOf_ of 3 keeps the third picture and 0 keeps none.
    picotam_js_hook_logged(log_.lines().back().c_str(), presents_, presents_ == pictureOf_ ? 1 : 0);
}

void TestHook::sounded(std::string_view kind, const std::uint8_t* image, std::size_t size)
{
    log_.sound(logTime_, kind, image, size);
    // Present number 0 marks a line that belongs to no present.
    picotam_js_hook_logged(log_.lines().back().c_str(), 0, 0);
}

void TestHook::playedOnce(const std::uint8_t* image, std::size_t size) { sounded("once", image, size); }

void TestHook::playedLoop(const std::uint8_t* image, std::size_t size) { sounded("loop", image, size); }

void TestHook::stopped(const std::uint8_t* image) { sounded("stop", image, 0); }

TestHook& testHook()
{
    static TestHook hook;
    return hook;
}

}  // namespace platform::web
