// The browser backend's window: the board, its picture buttons and the menu
// entries, as the page shows them (page.h), and the window's timers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/timer_queue.h"
#ifdef PICOTAM_WEB_HOOK
#include "platform/recording.h"
#endif

namespace platform::web {

class WebApplication;

// Surface pixels (0x00RRGGBB) as opaque RGBA bytes, as the page draws them.
std::vector<std::uint8_t> toRgba(const Surface& picture);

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

#ifdef PICOTAM_WEB_HOOK
    std::uint64_t glyph = 0;  // Surface::hash, for the test hook's log
    int width = 0;
    int height = 0;
    int planted = 0;  // pixels lower than the game puts it
    int index() const { return index_; }
    bool contains(int x, int y) const { return x >= left_ && x < left_ + width && y >= top_ && y < top_ + height; }
#endif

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

private:
    int index_;
    WebMenuItem* parent_;
    std::string caption_;
    bool enabled_ = true;
};

class WebForm final : public Form {
public:
    explicit WebForm(WebApplication& app);
    ~WebForm() override;
    WebForm(const WebForm&) = delete;
    WebForm& operator=(const WebForm&) = delete;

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
    // Entry index and every entry above it are enabled (chainEnabled): the
    // page's menu asks before it takes a choice.
    bool menuChainEnabled(int index) const;
    // which: a platform::Key as a number. The page sends only the keys the
    // game takes, and none while its menu or its help has the keyboard.
    void key(int which);
    // The page lost the board's picture (its canvas was reset): the game
    // draws it again.
    void paint();

    TimerQueue& timers() { return timers_; }
#ifdef PICOTAM_WEB_HOOK
    // What a present shows, as the test hook's log says it.
    recording::Frame frame(Millis at, std::uint64_t screen) const;
    // Hands a recorded input or tick to the game, as it came from the page.
    void deliver(const recording::Event& event);
#endif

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

}  // namespace platform::web
