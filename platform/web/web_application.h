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

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/timer_queue.h"
#include "platform/voice.h"
#include "platform/web/page.h"

namespace platform::web {

class WebApplication;
class WebForm;

// While the program starts (until its window first shows), it rests in the
// browser whenever it has run for a few milliseconds: at the window's calls
// that add to the page or draw on it, and before each data file it opens
// (data_file.cpp). Start-up then comes in slices, and the page draws and
// takes input between them. Afterwards, nothing.
void startUpSlice();

class WebButton final : public Button {
public:
    WebButton(int index, int left, int top) : index_(index), left_(left), top_(top) { }

    void setVisible(bool on) override;
    bool visible() const override { return visible_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setTop(int top) override;
    int top() const override { return top_; }
    int left() const override { return left_; }
    void setName(const std::string& name) override;

private:
    void update() const;

    int index_;
    int left_;
    int top_;
    bool visible_ = true;
    bool enabled_ = true;
};

class WebMenuItem final : public MenuItem {
public:
    WebMenuItem(int index, WebMenuItem* parent, std::string caption)
        : index_(index), parent_(parent), caption_(std::move(caption))
    { }

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    const std::string& caption() const override { return caption_; }
    MenuItem* parent() const override { return parent_; }

    int index() const { return index_; }
    // This item and every item above it are enabled.
    bool chainEnabled() const;

private:
    int index_;
    WebMenuItem* parent_;
    std::string caption_;
    bool enabled_ = true;
};

class WebForm final : public Form {
public:
    explicit WebForm(WebApplication& app);

    void setCaption(const std::string& caption) override;
    void setIcon(const Surface& icon) override;
    void setClientSize(int width, int height) override;
    void setBorderIcons(BorderIcons icons) override { icons_ = icons; }  // a page has no frame
    BorderIcons borderIcons() const override { return icons_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setHandCursor() override;
    void present(const Surface& picture) override;
    void describeBoard(const std::string& name, const std::string& description) override;
    void announce(const std::string& text) override;
    Button& addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent) override;
    MenuItem& addMenuItem(MenuItem* parent, const std::string& caption) override;
    Timer& addTimer(int intervalMs) override;

    // Ends the game as an end request does on the desktop (a page has no
    // close box of its own): the sound stops, onClose runs, the timers stop
    // and the window goes. Once only.
    void close();
    bool finished() const { return finished_; }
    bool acceptsInput() const { return enabled_ && !finished_; }

    // Hands one queued input of the player to the game, or drops it.
    void press(int x, int y, int button);
    void click(int index);
    void command(int index);
    // which: a platform::Key as a number. The page sends only the keys the
    // game takes, and none while its menu or its help has the keyboard.
    void key(int which);
    // The page lost the board's picture (its canvas was reset): the game
    // draws it again.
    void paint();

    TimerQueue& timers() { return timers_; }

private:
    WebApplication& app_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    std::vector<std::uint8_t> board_;  // RGBA, what the canvas shows
    bool presented_ = false;           // the game has drawn on the board
    BorderIcons icons_ = biSystemMenu | biMinimize;
    bool enabled_ = true;
    bool painting_ = false;
    bool finished_ = false;
    std::vector<std::unique_ptr<WebButton>> buttons_;
    std::vector<std::unique_ptr<WebMenuItem>> menuItems_;
    TimerQueue timers_;
};

// One voice, mixed by platform::wave::Voice into the page's audio output
// (mono floats at the output's rate). The page names its rate at start-up,
// makes the output itself later and lets it run from the player's first
// press or key on (a browser plays nothing before); a page without audio,
// or one that refuses it, stays silent without any message from here. After a second of silence the output rests
// (a running output costs the machine some per cent of a core even when it
// only plays silence); each sound started wakes it.
class WebSoundPlayer final : public SoundPlayer {
public:
    WebSoundPlayer() = default;
    ~WebSoundPlayer() override;
    WebSoundPlayer(const WebSoundPlayer&) = delete;
    WebSoundPlayer& operator=(const WebSoundPlayer&) = delete;

    // Asks the page for its output, if nothing has yet.
    void open();
    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    // What plays fades out; then the page closes its output.
    void shutdown() override;

    // The next `frames` samples of output, for the page's audio callback.
    const float* fill(int frames);
    // Anything reaches the output: a sound, or the fading end of one.
    bool sounding() const { return voice_ && voice_->sounding(); }

private:
    std::unique_ptr<wave::Voice> voice_;
    std::vector<float> buffer_;
    bool opened_ = false;
    bool shutDown_ = false;
};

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

    // Dispatches every queued input and every timer due now; whether it
    // dispatched anything.
    bool dispatchPending();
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
