// The main window of the real backend: a QMainWindow with the menu bar and
// the board, and the window's timers. Its board and picture buttons, menu
// bar, keyboard, icons and accessibility each have a file of their own.
#pragma once

#include <QCloseEvent>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QMainWindow>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/qt/qt_board.h"
#include "platform/qt/qt_keyboard.h"
#include "platform/qt/qt_menu_bar.h"
#include "platform/qt/startup_report.h"
#include "platform/recording.h"
#include "platform/timer_queue.h"

namespace platform::qt {

class AnnouncementLine;
class QtForm;

QImage toQImage(const Surface& picture);

class QtTimer : public Timer {
public:
    // index: its place among the window's timers, as a recording names it.
    QtTimer(QtForm& form, int intervalMs, int index);

    void setEnabled(bool on) override;
    bool enabled() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }

    QTimer& qtimer() { return timer_; }

private:
    void tick();

    QtForm& form_;
    QTimer timer_;
    int index_;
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
    // The player's close (the close box, the window manager's close).
    void playerClose(QCloseEvent& event);

    // --- recording and replay (set up by the application) --------------
    //
    // An input or a tick about to reach the game (or be refused by the
    // window as a replay refuses it), while a game is taken down; the
    // application stamps its time.
    std::function<void(recording::Event)> delivering;
    // Every present from now on goes into log, at the time clock says.
    void keepLog(recording::Log* log, std::function<Millis()> clock);
    // The window's picture (the board with its picture buttons) at present
    // number frame (from 1), kept as it is shown.
    void keepPicture(int frame) { pictureFrame_ = frame; }
    const QImage& keptPicture() const { return picture_; }
    int presentCount() const { return presents_; }
    // From now on (before the game adds its timers) the window replays: its
    // timers are held in a queue on clock and tick only as the replay hands
    // them on, and the player's input is ignored, but for closing the window.
    void replayOn(std::function<Millis()> clock);
    bool replaying() const { return queue_ != nullptr; }
    TimerQueue& queue() { return *queue_; }
    // A recorded press at board pixel (x, y): a picture button in sight
    // there takes it, the board otherwise.
    void replayPress(int x, int y, MouseButton button);
    void replayKey(Key key);
    // The window asks for its picture again.
    void replayPaint();

private:
    class InputGate;
    // The input gate (qt_keyboard.cpp) for form, as the application's event
    // filter.
    static std::unique_ptr<QObject> makeInputGate(QtForm& form);

    void logPresent();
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
    AnnouncementLine* announcements_ = nullptr;
    std::unique_ptr<QObject> gate_;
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
    recording::Log* log_ = nullptr;
    std::function<Millis()> logClock_;
    int presents_ = 0;
    int pictureFrame_ = 0;
    QImage picture_;
    std::unique_ptr<TimerQueue> queue_;
    // PICOTAM_TEST_PLANT=button-off-by-one: the picture buttons stand one
    // pixel right of their place (a fault for the replay tests to find).
    int plantedShift_ = 0;
    std::vector<std::unique_ptr<QtButton>> buttons_;
    std::vector<std::unique_ptr<QtMenuItem>> menuItems_;
    std::vector<std::unique_ptr<QtTimer>> timers_;
};

}  // namespace platform::qt
