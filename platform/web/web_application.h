// The browser backend: the game in a web page, built with Emscripten.
//
// The page (shell/) draws the menu bar, the board canvas, the picture
// buttons, the splash and the error box; this side keeps the window's state,
// the clock and the timers. Whenever the game waits, the program rests in
// the browser's event loop (Asyncify) until the next timer, the deadline or
// the player's next input, so the nested waits of the game's handlers work as
// on the desktop, and an idle game costs no processor time.
//
// Input: while the program rests the page queues presses on the board,
// button clicks, menu commands and keys; a wait or processEvents()
// dispatches them. Each is checked as it is dispatched, as the desktop's input gate
// does: a disabled window, button or menu entry drops it.
//
// Timers keep the desktop's rules: enabling a running timer keeps its
// schedule; a tick that is late fires once and the next comes an interval
// later (no burst); a tick that comes due while the timer's own handler runs
// is dropped.
#pragma once

#include <random>
#include <string>

#include "platform/platform.h"
#include "platform/web/page.h"
#include "platform/web/web_form.h"
#include "platform/web/web_sound.h"

namespace platform::web {

// While the program starts (until its window first shows), it rests in the
// browser whenever it has run for a few milliseconds: at the window's calls
// that add to the page or draw on it, and before each data file it opens
// (data_file.cpp). Start-up then comes in slices, and the page draws and
// takes input between them. Afterwards, nothing.
void startUpSlice();

class WebApplication final : public Application {
public:
    WebApplication();
    ~WebApplication() override;
    WebApplication(const WebApplication&) = delete;
    WebApplication& operator=(const WebApplication&) = delete;

    void setTitle(const std::string& title) override { title_ = title; }
    const std::string& title() const override { return title_; }
    Form& mainForm() override { return form_; }

    void showSplash(const Surface& picture) override;
    void releaseSplash() override;

    int run() override;
    void processEvents() override;
    void waitForEvents(Millis deadline) override;
    bool terminated() const override { return terminated_; }
    void terminate() override { form_.close(); }

    void showError(const std::string& message) override;

    Millis now() override;
    void randomize() override;
    int random(int n, int use) override;

    SoundPlayer& sound() override { return sound_; }

private:
    friend class WebForm;

    // The clock the window's timers and waits run on: the page's, or in a
    // replay the virtual one; the game's own reads of it (now()) are taken
    // down and replayed.
#ifdef PICOTAM_WEB_HOOK
    Millis clock();
    // The test has ended the player's game (TestHook::ending): it ends at
    // this wait, which got nothing.
    bool endedByTest();
#else
    Millis clock() { return now(); }
    static constexpr bool endedByTest() { return false; }
#endif
    // Dispatches every queued input and every timer due now; whether it
    // dispatched anything.
    bool dispatchPending();
#ifdef PICOTAM_WEB_HOOK
    // A wait of a replay: hands over what the recording's wait delivered
    // (pump: processEvents, which only hands over).
    void replayWait(Millis deadline, bool pump);
#endif
    void dispatch(const page::Event& event);
    // Rests in the browser until ms have passed or input comes (ms < 0: until
    // input comes).
    void rest(double ms);
    void ended() { terminated_ = true; }

    std::string title_;
    WebForm form_;
    WebSoundPlayer sound_;
    std::mt19937 random_;
    double origin_;
    bool terminated_ = false;
};

}  // namespace platform::web
