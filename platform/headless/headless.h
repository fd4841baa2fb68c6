// The headless backend: no display, no audio device, a virtual clock.
//
// Input is scripted at virtual times (a press, a button click, a menu
// command, a close request, or any test code via at()). The clock moves only
// when the pump has nothing left to do: it then jumps to the next deadline,
// timer or scripted input, so a seven-second animation runs in microseconds
// and always the same way. Everything the game shows and plays is recorded.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/recording.h"
#include "platform/timer_queue.h"

namespace platform::headless {

// Thrown when the game waits for input that can never come: nothing is
// scripted, no timer runs and the wait has no deadline.
class Stalled : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class HeadlessApplication;

// The headless window's timers are the shared queue's.
using HeadlessTimer = QueuedTimer;

class HeadlessButton final : public Button {
public:
    HeadlessButton(int left, int top, int width, int height)
        : left_(left), top_(top), width_(width), height_(height) { }
    void setVisible(bool on) override { visible_ = on; }
    bool visible() const override { return visible_; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void setTop(int top) override { top_ = top; }
    int top() const override { return top_; }
    int left() const override { return left_; }
    void setName(const std::string& name) override { name_ = name; }
    const std::string& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool contains(int x, int y) const { return x >= left_ && x < left_ + width_ && y >= top_ && y < top_ + height_; }
    Surface glyph;
    Pixel transparent = 0;

private:
    int left_, top_, width_, height_;
    std::string name_;
    bool visible_ = true;
    bool enabled_ = true;
};

class HeadlessMenuItem final : public MenuItem {
public:
    HeadlessMenuItem(MenuItem* parent, std::string caption) : parent_(parent), caption_(std::move(caption)) { }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    const std::string& caption() const override { return caption_; }
    MenuItem* parent() const override { return parent_; }
    std::vector<HeadlessMenuItem*> children;

private:
    MenuItem* parent_;
    std::string caption_;
    bool enabled_ = true;
};

class HeadlessForm final : public Form {
public:
    explicit HeadlessForm(HeadlessApplication& app);

    void setCaption(const std::string& caption) override { caption_ = caption; }
    void setIcon(const Surface& icon) override { icon_ = icon; }
    void setClientSize(int width, int height) override
    {
        clientWidth_ = width;
        clientHeight_ = height;
    }
    void setBorderIcons(BorderIcons icons) override { icons_ = icons; }
    BorderIcons borderIcons() const override { return icons_; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void setHandCursor() override { handCursor_ = true; }
    void present(const Surface& picture) override;
    void describeBoard(const std::string& name, const std::string& description) override
    {
        boardName_ = name;
        boardDescription_ = description;
    }
    void announce(const std::string& text) override { announcements_.push_back(text); }
    Button& addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent) override;
    MenuItem& addMenuItem(MenuItem* parent, const std::string& caption) override;
    Timer& addTimer(int intervalMs) override;

    const std::string& caption() const { return caption_; }
    const Surface& icon() const { return icon_; }
    int clientWidth() const { return clientWidth_; }
    int clientHeight() const { return clientHeight_; }
    bool handCursor() const { return handCursor_; }
    // What a screen reader has of the board, and every notice so far.
    const std::string& boardName() const { return boardName_; }
    const std::string& boardDescription() const { return boardDescription_; }
    const std::vector<std::string>& announcements() const { return announcements_; }

    // What the window shows: the last picture presented.
    const Surface& shown() const { return shown_; }
    int presentCount() const { return presentCount_; }
    struct Present {
        Millis at;
        std::uint64_t hash;
    };
    // Every present with its time and picture hash (while recording).
    const std::vector<Present>& presents() const { return presents_; }
    // Called after each present (a tool that keeps the picture of one frame).
    std::function<void()> afterPresent;

    const std::vector<std::unique_ptr<HeadlessButton>>& buttons() const { return buttons_; }
    const std::vector<std::unique_ptr<HeadlessMenuItem>>& menuItems() const { return menuItems_; }
    std::vector<HeadlessMenuItem*> topLevelMenu() const;
    const std::vector<std::unique_ptr<HeadlessTimer>>& timers() const { return timers_.timers(); }
    // The button that a press at (x, y) would reach, if any.
    HeadlessButton* buttonAt(int x, int y) const;

private:
    friend class HeadlessApplication;
    HeadlessApplication& app_;
    std::string caption_;
    Surface icon_;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    BorderIcons icons_ = biSystemMenu | biMinimize;
    bool enabled_ = true;
    bool handCursor_ = false;
    std::string boardName_, boardDescription_;
    std::vector<std::string> announcements_;
    Surface shown_;
    int presentCount_ = 0;
    std::vector<Present> presents_;
    std::vector<std::unique_ptr<HeadlessButton>> buttons_;
    std::vector<std::unique_ptr<HeadlessMenuItem>> menuItems_;
    TimerQueue timers_;
};

class HeadlessSound final : public SoundPlayer {
public:
    explicit HeadlessSound(HeadlessApplication& app) : app_(app) { }
    enum class Kind { Once, Loop, Stop };
    struct Request {
        Millis at;
        Kind kind;
        const std::uint8_t* image;
        std::size_t size;
    };
    void playOnce(const std::uint8_t* image, std::size_t size) override;
    void playLoop(const std::uint8_t* image, std::size_t size) override;
    void stop(const std::uint8_t* image) override;
    void shutdown() override
    {
        shut_ = true;
        current_.reset();
    }

    // Every request, also the ones that changed nothing.
    const std::vector<Request>& requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    // The sound the voice is on: the last one started and not stopped.
    // A one-shot counts as playing until another request replaces it.
    const std::optional<Request>& current() const { return current_; }
    bool isShutDown() const { return shut_; }

private:
    HeadlessApplication& app_;
    std::vector<Request> requests_;
    std::optional<Request> current_;
    bool shut_ = false;
};

class HeadlessApplication final : public Application {
public:
    HeadlessApplication();
    ~HeadlessApplication() override;

    // --- Application ------------------------------------------------------
    void setTitle(const std::string& title) override { title_ = title; }
    const std::string& title() const override { return title_; }
    Form& mainForm() override { return form_; }
    void showSplash(const Surface& picture) override;
    void releaseSplash() override { splashShown_ = false; }
    int run() override;
    void processEvents() override;
    void waitForEvents(Millis deadline) override;
    bool terminated() const override { return terminated_; }
    void terminate() override;
    void showError(const std::string& message) override { errors_.push_back(message); }
    Millis now() override;
    void randomize() override { randomized_ = true; }
    int random(int n, int use) override;
    SoundPlayer& sound() override { return sound_; }

    // The clock as the backend itself reads it (a timer enabled, a present,
    // a sound): never taken down nor taken from a recording.
    Millis clock() const { return now_; }

    // --- recording and replay -------------------------------------------
    // From now on, takes down what reaches the game (scripted input given
    // through at() alone is not recorded).
    void record() { recorder_ = std::make_unique<recording::Recorder>(); }
    const recording::Recorder* recorder() const { return recorder_.get(); }
    // A replay's log (recording::logLine, soundLine): every present and
    // sound request from now on.
    void keepLog() { logging_ = true; }
    const std::vector<std::string>& log() const { return log_.lines(); }
    // Plays the recorded game back instead of any script: its input, ticks,
    // draws and clock. Where the game does otherwise, recording::Diverged is
    // thrown; at its end the window closes. runUntil then plays to the end.
    void replay(std::vector<recording::Event> events)
    {
        replayer_ = std::make_unique<recording::Replayer>(std::move(events));
    }

    // --- scripting ----------------------------------------------------------
    void pressAt(Millis at, int x, int y, MouseButton button = MouseButton::Left);
    // A key pressed (and released) at `at`: it reaches the game only while
    // the window is enabled.
    void keyAt(Millis at, Key key);
    void clickAt(Millis at, Button& button);
    void menuAt(Millis at, MenuItem& item);
    void closeAt(Millis at);
    void paintAt(Millis at);
    // Runs fn at virtual time at, inside whatever the game is waiting in.
    void at(Millis at, std::function<void()> fn);
    // The next draws of one kind come from values, in order; then the
    // seeded generator takes over again.
    void scriptRandom(int use, std::vector<int> values);
    void seed(unsigned value) { rng_.seed(value); }
    // Sees every draw (scripted or not) as it is handed out: range, use, value.
    std::function<void(int n, int use, int value)> onRandom;

    // Pumps at the top level until the clock reaches t (handlers that wait
    // may carry it further) or the program has ended.
    void runUntil(Millis t);
    // Pumps until pred() holds, the program has ended or limit is reached.
    // Returns pred().
    bool runUntil(const std::function<bool()>& pred, Millis limit);

    // --- observation --------------------------------------------------------
    HeadlessForm& form() { return form_; }
    HeadlessSound& headlessSound() { return sound_; }
    const std::vector<std::string>& errors() const { return errors_; }
    bool splashShown() const { return splashShown_; }
    bool splashWasShown() const { return splashWasShown_; }
    bool randomized() const { return randomized_; }
    // Presents keep a copy of the picture and its hash; off, they only count.
    void setRecording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    // Inputs dropped because the window, the button or the menu entry was
    // disabled (or the close was refused).
    int droppedInputs() const { return dropped_; }
    std::uint64_t dispatched() const { return dispatched_; }
    // Called after every event the pump dispatches, at any depth of waiting.
    std::function<void()> afterEach;

private:
    friend class HeadlessForm;
    friend class HeadlessSound;

    struct Scripted {
        std::function<void()> fn;
    };
    void schedule(Millis at, std::function<void()> fn);
    // The earliest item due at or before limit: a scripted input or a timer.
    bool dispatchOneDue();
    // The input as it reaches the window, taken down while recording.
    void deliverPress(int x, int y, MouseButton button);
    void deliverKey(Key key);
    void deliverClick(HeadlessButton& button);
    void deliverCommand(HeadlessMenuItem& item);
    void deliverClose();
    void deliverPaint();
    void deliverTick(HeadlessTimer& timer);
    // In a replay: delivers what the open wait delivered in the recording.
    bool replayWait();
    void deliver(const recording::Event& event);
    std::optional<Millis> nextItemTime() const;
    void closeMainForm(bool byPlayer);

    std::string title_;
    HeadlessForm form_;
    HeadlessSound sound_;
    Millis now_ = 0;
    std::multimap<std::pair<Millis, std::uint64_t>, Scripted> inputs_;
    std::map<int, std::deque<int>> scripted_;
    std::mt19937 rng_{12345};
    std::vector<std::string> errors_;
    bool terminated_ = false;
    bool splashShown_ = false;
    bool splashWasShown_ = false;
    bool randomized_ = false;
    bool recording_ = true;
    int dropped_ = 0;
    std::uint64_t dispatched_ = 0;
    std::unique_ptr<recording::Recorder> recorder_;
    std::unique_ptr<recording::Replayer> replayer_;
    bool logging_ = false;
    recording::Log log_;
};

}  // namespace platform::headless
