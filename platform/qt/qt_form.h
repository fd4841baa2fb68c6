// The main window of the real backend: a QMainWindow with the menu bar and
// the board, the picture buttons on the board, the menu items and the timers.
#pragma once

#include <QAction>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/startup_report.h"

namespace platform::qt {

class QtForm;

// Surface pixels (0x00RRGGBB) as an opaque RGB32 image.
QImage toQImage(const Surface& picture);

class QtButton : public Button {
public:
    QtButton(QtForm& form, QPushButton* widget, int left, int top);

    void setVisible(bool on) override;
    bool visible() const override { return visible_; }
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    void setTop(int top) override;
    int top() const override { return top_; }
    int left() const override { return left_; }
    void setName(const std::string& name) override;

    QPushButton* widget() const { return widget_; }

private:
    void clicked();
    void showPlace();

    QtForm& form_;
    QPushButton* widget_;
    int left_;
    int top_;
    bool visible_ = true;
    bool enabled_ = true;
};

class QtMenuItem : public MenuItem {
public:
    QtMenuItem(QtForm& form, QtMenuItem* parent, std::string caption, QAction* action);

    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    const std::string& caption() const override { return caption_; }
    MenuItem* parent() const override { return parent_; }

    QAction* action() const { return action_; }
    // The drop-down of this item, made when the first child comes.
    QMenu* dropDown();

private:
    void triggered();
    void showEnabled();

    QtForm& form_;
    QtMenuItem* parent_;
    std::string caption_;
    QAction* action_;
    QMenu* menu_ = nullptr;
    bool enabled_ = true;
};

class QtTimer : public Timer {
public:
    QtTimer(QtForm& form, int intervalMs);

    void setEnabled(bool on) override;
    bool enabled() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

    QTimer& qtimer() { return timer_; }

private:
    void tick();

    QtForm& form_;
    QTimer timer_;
    bool inHandler_ = false;
};

class QtForm : public Form {
public:
    QtForm();
    ~QtForm() override;
    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    void setCaption(const std::string& caption) override;
    void setIcon(const Surface& icon) override;
    void setClientSize(int width, int height) override;
    void setBorderIcons(BorderIcons icons) override;
    BorderIcons borderIcons() const override { return icons_; }
    void setEnabled(bool on) override { enabled_ = on; }
    bool enabled() const override { return enabled_; }
    void setHandCursor() override;
    void present(const Surface& picture) override;
    void describeBoard(const std::string& name, const std::string& description) override;
    void announce(const std::string& text) override;
    Button& addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent) override;
    MenuItem& addMenuItem(MenuItem* parent, const std::string& caption) override;
    Timer& addTimer(int intervalMs) override;

    // Shows the window centred on its screen.
    void showWindow();
    // The close path. A player's close (force false) goes ahead only if
    // closeAllowed(); an end request (force true) always does. Runs onClose,
    // stops the timers, hides the window and calls closed. False if the
    // window was already closed or the close was refused.
    bool requestClose(bool force);
    bool finished() const { return finished_; }
    // Called when a close goes ahead, before onClose.
    std::function<void()> closing;
    // Called once the close has gone ahead.
    std::function<void()> closed;
    // Called once, from the event loop, just after the board's first paint:
    // for work the first paint does not need.
    std::function<void()> afterFirstPaint;
    // Adds the larger sizes of the window's icon (docks and task switchers
    // show them); the game's own size is set at once by setIcon.
    void addLargeIconSizes();

    // Input from the player reaches the game only while this holds.
    bool acceptsInput() const { return enabled_ && !finished_; }
    // Puts the keyboard focus back where the game hears it (the picture
    // button in view, or the board) if it went nowhere, once the events
    // being handled are done.
    void settleFocusSoon();
    // Whether obj is the main window or one of its widgets (menus included).
    bool owns(const QObject* obj) const;

    QMainWindow* window() const { return window_.get(); }
    QWidget* board() const { return board_; }
    const QImage& lastPresented() const { return image_; }
    const std::vector<std::unique_ptr<QtButton>>& buttons() const { return buttons_; }
    const std::vector<std::unique_ptr<QtMenuItem>>& menuItems() const { return menuItems_; }
    const std::vector<std::unique_ptr<QtTimer>>& timers() const { return timers_; }

    // Called by the board's paint event before it draws the last picture.
    void boardPainting();

private:
    class InputGate;

    // Which keys are down, so that a key counts once from its press to its
    // release whatever the toolkit calls a repeat.
    class HeldKeys {
    public:
        // Notes a press or a release; true for a press that starts a hold.
        bool note(const QKeyEvent& event);
        // Every key counts as released (the focus left the window).
        void releaseAll();

    private:
        // A key by its native scan code, or by the toolkit's key where the
        // event has none (an event made by a program).
        using Id = std::pair<bool, int>;
        static Id idOf(const QKeyEvent& event);

        std::set<Id> down_;
        std::map<Id, quint64> releasedAt_;
    };

    // A key for the window (not for its menus); true if no widget may see it.
    // fresh: the press starts a hold.
    bool takeKey(const QKeyEvent& event, bool fresh);
    // Whether the menu bar or one of its drop-downs has the keyboard.
    bool menusHaveKeyboard() const;
    // F10: the first entry of the menu bar that can be chosen, opened.
    void openMenuBar();
    // F10 again: every drop-down closed, the bar left, the focus to the game.
    void leaveMenus();
    // The keyboard focus to the picture button in view, or the board.
    void focusGame();
    // Where the focus went nowhere the game hears (nowhere, the left menu
    // bar, a button hidden or disabled under it), it goes back to the game.
    void settleFocus();

    std::unique_ptr<QMainWindow> window_;
    QWidget* board_ = nullptr;
    // What screen readers hear the announcements from: a notification in the
    // window that takes no room, its accessible name the latest announcement,
    // shown afresh for each.
    QWidget* announcements_ = nullptr;
    std::unique_ptr<InputGate> gate_;
    HeldKeys heldKeys_;
    QImage image_;
    BorderIcons icons_ = biSystemMenu | biMinimize;
    QIcon windowIcon_;
    bool enabled_ = true;
    bool handCursor_ = false;
    bool presenting_ = false;
    bool painting_ = false;
    bool closing_ = false;
    bool finished_ = false;
    bool shown_ = false;
    bool settling_ = false;
    std::vector<std::unique_ptr<QtButton>> buttons_;
    std::vector<std::unique_ptr<QtMenuItem>> menuItems_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
};

}  // namespace platform::qt
