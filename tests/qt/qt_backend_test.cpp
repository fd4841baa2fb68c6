// The real backend under Qt's offscreen platform and SDL's dummy audio
// driver: the sound player, the window, its timers and waits.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <sys/resource.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "platform/qt/qt_application.h"
#include "tests/support/wave_writer.h"

namespace {

using platform::Millis;
using platform::Surface;
using platform::qt::QtApplication;
using platform::qt::QtForm;
using platform::qt::QtMenuItem;

// ---------------------------------------------------------- the SDL player

TEST(SdlSoundPlayer, SilentWithoutADeviceAndDeafAfterShutdown)
{
    // At 22050 frames a second, 22050 frames make one second of sound, long enough that the loop
    // and the single play below can't run out between two checks.
    const std::vector<std::uint8_t> image = testsupport::waveFile(16, 1, 22050, 22050);
    // opens is the expected answer for both deviceOpen() and playing(): without a device a loop
    // must not count as playing either.
    struct Case {
        const char* driver;
        bool opens;
    } cases[] = {{"no-such-driver", false}, {"dummy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.driver);
        ::setenv("SDL_AUDIODRIVER", c.driver, 1);
        // SDL reads the driver name from the environment when its audio starts, so the variable is
        // set first and each case gets a new player.
        platform::qt::SdlSoundPlayer player;
        player.open();
        // Settled means that the outcome of open() is known, not that it succeeded: the wait must
        // also return true for the driver that doesn't exist.
        ASSERT_TRUE(player.waitUntilSettled(std::chrono::seconds(10)));
        player.playLoop(image.data(), image.size());
        EXPECT_EQ(player.deviceOpen(), c.opens);
        EXPECT_EQ(player.playing(), c.opens);
        // A sound is named by the address of its data, so stop() must get the same pointer that
        // playLoop() was given.
        player.stop(image.data());
        EXPECT_FALSE(player.playing());

        // Gives shutdown() a sound that has just started, so it is tested with work in hand and
        // not on an idle player.
        player.playOnce(image.data(), image.size());
        player.shutdown();
        EXPECT_FALSE(player.deviceOpen());
        player.playLoop(image.data(), image.size());  // ignored from now on
        EXPECT_FALSE(player.deviceOpen());
        EXPECT_FALSE(player.playing());
        // A repeated shutdown must do no harm, with or without a device.
        player.shutdown();
    }
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
}

// Through silence the device closes, so no audio thread feeds the sound
// server silence; a sound keeps it open, a loop for as long as it runs. The
// next sound reopens it and is heard, not lost; a loop stopped before the
// device is back does not start.
TEST(SdlSoundPlayer, ClosesThroughSilenceAndReopensForTheNextSound)
{
    using namespace std::chrono_literals;
    using Clock = std::chrono::steady_clock;
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The bytes are declared before the player, so they are destroyed after it and outlive
    // whatever it still plays.
    const std::vector<std::uint8_t> blip = testsupport::waveFile(16, 1, 22050, 2205);  // 100 ms
    platform::qt::SdlSoundPlayer player(300ms);
    player.open();
    ASSERT_TRUE(player.waitUntilSettled(10s));
    ASSERT_TRUE(player.deviceOpen());

    // A loop keeps the device open well past the idle time.
    player.playLoop(blip.data(), blip.size());
    // One second is ten passes of the 100 ms blip and over three idle times of 300 ms. A player
    // that counted idle time from the start of the loop would close within it and make this wait
    // return true.
    EXPECT_FALSE(player.waitUntilIdle(1s));
    EXPECT_TRUE(player.deviceOpen());
    // Taken before stop(), so the measured span can only be longer than the true silence, and the
    // lower bound of 300 ms holds however slowly the test runs.
    const auto stopped = Clock::now();
    player.stop(blip.data());
    ASSERT_TRUE(player.waitUntilIdle(5s));
    EXPECT_GE(Clock::now() - stopped, 300ms);
    EXPECT_FALSE(player.deviceOpen());

    // Each round ends with the device idle and closed, so the next one starts from a closed device
    // again. Three rounds show that reopening works more than once.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        player.playOnce(blip.data(), blip.size());
        // The device was closed a moment ago, yet the request already counts as playing. It does
        // not have to wait for the device to come back.
        EXPECT_TRUE(player.playing());
        // The result is empty if no sound starts within the two seconds, so it is asserted before
        // it is dereferenced below.
        const std::optional<std::chrono::microseconds> delay = player.waitForStartDelay(2s);
        ASSERT_TRUE(delay) << "the sound asked for while the device was closed was never heard";
        EXPECT_LT(*delay, 500ms);  // well before the next idle close could come
        EXPECT_TRUE(player.deviceOpen());
        ASSERT_TRUE(player.waitUntilIdle(5s));
    }

    // A loop asked for and stopped while the device reopens does not start
    // once it is back.
    player.playLoop(blip.data(), blip.size());
    // The last round left the device closed, so this stop() comes right behind a request that
    // still needs the device to reopen.
    player.stop(blip.data());
    EXPECT_FALSE(player.playing());
    // Leaves time for the device to come back. Without the pause the second check would say no
    // more than the first, made before the loop had a chance to start.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(player.playing());

    player.shutdown();
    EXPECT_FALSE(player.deviceOpen());
    player.playOnce(blip.data(), blip.size());
    EXPECT_FALSE(player.playing());
}

// ------------------------------------------------------------ application

int argc = 1;
// A writable array, because argv holds plain char pointers. Qt keeps referring to argc and argv
// while the application lives, so they are globals that outlast each application built here.
char arg0[] = "qt_backend_test";
char* argv[] = {arg0, nullptr};

// Makes a picture in which neighbours differ, so a shift by one pixel or a leftover from another
// seed shows up in a comparison. With seed 7 the pixel at x 10, y 4 gets 10*3+7 = 37, 4*5 = 20 and
// 10^4^7 = 9.
Surface pattern(int width, int height, std::uint32_t seed)
{
    Surface s(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            s.setPixel(x, y, platform::rgb(unsigned(x * 3 + seed), unsigned(y * 5), unsigned(x ^ y ^ seed)));
    return s;
}

// Builds a new application for each test and offers helpers that let time pass, read the screen
// back and send clicks. Tests reach the form through a plain pointer into the application, so it
// is valid only as long as app is.
class QtBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        app = std::make_unique<QtApplication>(argc, argv);
        form = &app->qtForm();
    }

    // Lets the event loop run for ms milliseconds.
    void pump(Millis ms)
    {
        // A wait may return before its deadline, for instance after handling an event, so it is
        // repeated until the time is up. It also stops as soon as the application has terminated,
        // so a long pump is an upper limit and not a fixed delay.
        const Millis end = app->now() + ms;
        while (!app->terminated() && app->now() < end)
            app->waitForEvents(end);
    }
    // Being exposed is reported through the event loop, so it is polled for up to 100 rounds of 5
    // ms. The failing assertion leaves only this helper; the calling test goes on.
    void showWindow()
    {
        form->showWindow();
        for (int i = 0; i < 100 && !form->window()->windowHandle()->isExposed(); ++i)
            pump(5);
        ASSERT_TRUE(form->window()->windowHandle()->isExposed());
    }
    // What the window system holds for the board right now.
    QImage boardOnScreen() const
    {
        // Reads the pixels back from the screen instead of asking the widget to draw itself, which
        // would produce a good picture even if nothing had been shown. The board's offset in the
        // window cuts away the menu bar.
        QWidget* window = form->window();
        const QPixmap grabbed = window->screen()->grabWindow(window->winId());
        const QPoint at = form->board()->mapTo(window, QPoint(0, 0));
        return grabbed.toImage().copy(QRect(at, form->board()->size())).convertToFormat(QImage::Format_RGB32);
    }
    static bool shows(const QImage& image, const Surface& s)
    {
        // Sizes are compared first so that no pixel is read outside either picture. The mask below
        // drops the alpha byte, which QImage fills in and Surface pixels do not carry.
        if (image.width() != s.width() || image.height() != s.height())
            return false;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x)
                if ((image.pixel(x, y) & 0xffffffu) != s.pixel(x, y))
                    return false;
        return true;
    }
    // Sends a left click; returns whether a button looked pressed in between.
    bool clickWith(QWidget* widget, QPoint at = QPoint(5, 5))
    {
        QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        // sendEvent delivers before it returns, with no event loop in between, so the pressed look
        // can be read between the two events. A widget that is no button, such as the board, gets
        // both events and yields false.
        QApplication::sendEvent(widget, &press);
        auto* button = qobject_cast<QAbstractButton*>(widget);
        const bool down = button != nullptr && button->isDown();
        QApplication::sendEvent(widget, &release);
        return down;
    }
    platform::Button& addButton(int top)
    {
        return form->addButton(252, top, 56, 41, Surface(48, 31, platform::rgb(204, 204, 204)),
                               platform::rgb(204, 204, 204));
    }
    // The casts hold because this form is a QtForm, whose buttons and menu items are the Qt
    // classes.
    QPushButton* widgetOf(platform::Button& b) { return static_cast<platform::qt::QtButton&>(b).widget(); }
    QAction* actionOf(platform::MenuItem& m) { return static_cast<QtMenuItem&>(m).action(); }

    std::unique_ptr<QtApplication> app;
    QtForm* form = nullptr;
};

TEST_F(QtBackend, PresentIsOnScreenWhenItReturns)
{
    // The board must have exactly the size of the pattern, since shows() rejects any other size.
    form->setClientSize(320, 360);
    showWindow();
    pump(20);
    // The second seed proves that a new picture replaces the old one: pixels left from seed 7
    // would fail the comparison for seed 99.
    for (std::uint32_t seed : {7u, 99u}) {
        const Surface picture = pattern(320, 360, seed);
        form->present(picture);
        EXPECT_TRUE(shows(boardOnScreen(), picture)) << "seed " << seed;  // no event handled in between
        EXPECT_TRUE(shows(form->lastPresented(), picture));
    }
    // A smaller picture covers only its own part of the board.
    const Surface before = pattern(320, 360, 99);
    // Ten by ten pixels cover 0 to 9 in each direction, so 9,9 is the last one inside and 10,10
    // the first one outside, which must still show the picture of seed 99.
    form->present(Surface(10, 10, platform::rgb(1, 2, 3)));
    const QImage now = boardOnScreen();
    EXPECT_EQ(now.pixel(9, 9) & 0xffffffu, platform::rgb(1, 2, 3));
    EXPECT_EQ(now.pixel(10, 10) & 0xffffffu, before.pixel(10, 10));
}

TEST_F(QtBackend, OnlyARealPaintRunsThePaintHandler)
{
    const Surface picture = pattern(320, 360, 3);
    int paints = 0;
    // If present() itself ran the paint handler, this handler would call itself without end.
    form->onPaint = [&] {
        ++paints;
        form->present(picture);  // the game's paint handler presents
    };
    showWindow();
    pump(20);
    // How many paints showing a window takes is up to the window system, so only the lower bound
    // is checked, and later counts are taken relative to this one.
    EXPECT_GE(paints, 1);
    EXPECT_TRUE(shows(boardOnScreen(), picture));

    const int before = paints;
    form->present(pattern(320, 360, 4));
    EXPECT_EQ(paints, before);
    // update() only posts a paint, so the loop has to run before the count can change. The handler
    // then presents seed 3 again, which replaces the picture of seed 4.
    form->board()->update();
    pump(30);
    EXPECT_EQ(paints, before + 1);
    EXPECT_TRUE(shows(boardOnScreen(), picture));
}

TEST_F(QtBackend, DisabledWindowTakesNoInputAndDoesNotGrey)
{
    platform::Button& button = addButton(296);
    platform::MenuItem& top = form->addMenuItem(nullptr, "得点リセット");
    platform::MenuItem& item = form->addMenuItem(&top, "得点リセット");
    int clicks = 0, commands = 0, presses = 0, closes = 0;
    button.onClick = [&] { ++clicks; };
    item.onClick = [&] { ++commands; };
    form->onMouseDown = [&](platform::MouseButton, int, int) { ++presses; };
    form->onClose = [&] { ++closes; };
    showWindow();

    // The disabled pass comes first, while the counters are still zero. They are not reset, so the
    // enabled pass can expect plain totals: two clicks, one from the mouse events and one from
    // click(), one command and one press.
    for (bool enabled : {false, true}) {
        SCOPED_TRACE(enabled ? "enabled" : "disabled");
        form->setEnabled(enabled);
        EXPECT_EQ(clickWith(widgetOf(button)), enabled);  // dropped before the button sees it
        widgetOf(button)->click();
        actionOf(item)->trigger();
        clickWith(form->board(), QPoint(20, 20));
        const int expect = enabled ? 1 : 0;
        EXPECT_EQ(clicks, 2 * expect);
        EXPECT_EQ(commands, expect);
        EXPECT_EQ(presses, expect);
        // The Qt widgets stay enabled in both passes. The form itself has to hold input back,
        // because disabling the widgets would make Qt draw them grey.
        EXPECT_TRUE(form->window()->isEnabled());
        EXPECT_TRUE(widgetOf(button)->isEnabled());
        if (!enabled) {
            // close() returns false when the close event was refused, so the window stays up and
            // the handler is not called.
            EXPECT_FALSE(form->window()->close());
            EXPECT_EQ(closes, 0);
            EXPECT_TRUE(form->window()->isVisible());
            EXPECT_FALSE(app->terminated());
        }
    }
}

TEST_F(QtBackend, ButtonClicksNeedItShownEnabledAndInSight)
{
    // The button starts at top 392, under the 360 pixels of the board, and setTop(296) brings it
    // into view.
    platform::Button& button = addButton(392);
    int clicks = 0;
    button.onClick = [&] { ++clicks; };
    showWindow();
    EXPECT_EQ(widgetOf(button)->iconSize(), QSize(48, 31));

    // click() presses the button without regard to where it lies, so the refusal has to come from
    // the backend's own check of the position.
    widgetOf(button)->click();
    EXPECT_EQ(clicks, 0);  // parked below the board
    button.setTop(296);
    EXPECT_EQ(widgetOf(button)->pos(), QPoint(252, 296));
    widgetOf(button)->click();
    EXPECT_EQ(clicks, 1);

    button.setEnabled(false);
    EXPECT_FALSE(widgetOf(button)->isEnabled());  // a disabled button looks disabled
    widgetOf(button)->click();
    // Enabled again before it is hidden, so that being hidden is the only reason left for the next
    // click to be refused.
    button.setEnabled(true);
    button.setVisible(false);
    EXPECT_TRUE(widgetOf(button)->isHidden());
    widgetOf(button)->click();
    EXPECT_EQ(clicks, 1);
}

TEST_F(QtBackend, MenuBarKeepsTheGameLayout)
{
    std::vector<QtMenuItem*> bar;
    // A null parent puts the item on the bar itself; any other parent gets it as an entry of its
    // menu.
    auto add = [&](platform::MenuItem* parent, const char* caption) {
        return static_cast<QtMenuItem*>(&form->addMenuItem(parent, caption));
    };
    QtMenuItem* n1 = add(nullptr, "");
    QtMenuItem* separator = add(n1, "-");
    QtMenuItem* n2 = add(n1, "ピピの？");
    n1->setEnabled(false);
    for (int i = 0; i < 14; ++i)
        bar.push_back(add(nullptr, ""));
    QtMenuItem* n17 = add(nullptr, "得点リセット");
    QtMenuItem* n20 = add(n17, "得点リセット");
    int practice = 0, reset = 0;
    n2->onClick = [&] { ++practice; };
    n20->onClick = [&] { ++reset; };
    showWindow();

    EXPECT_TRUE(separator->action()->isSeparator());
    EXPECT_NE(n1->action()->menu(), nullptr);
    EXPECT_FALSE(n1->action()->isEnabled());  // greyed like any disabled item
    QMenuBar* menuBar = form->window()->menuBar();
    const QRect first = menuBar->actionGeometry(n1->action());
    // Carries the right edge from item to item, so each must begin beyond the one before.
    // QRect::right() is the last column inside, so items that touch still pass.
    int right = first.right();
    for (QtMenuItem* filler : bar) {
        EXPECT_EQ(filler->action()->menu(), nullptr);
        EXPECT_EQ(filler->caption(), "");
        const QRect g = menuBar->actionGeometry(filler->action());
        EXPECT_GT(g.width(), 0);
        EXPECT_GT(g.left(), right);
        right = g.right();
    }
    const QRect last = menuBar->actionGeometry(n17->action());
    EXPECT_GT(last.left(), right);
    // The same top edge and a right edge within the bar show that all sixteen items fit in one
    // row, with none wrapped or pushed out.
    EXPECT_EQ(last.top(), first.top());
    EXPECT_LE(last.right(), menuBar->width());

    // The item itself was never disabled. The refusal comes from its parent, and enabling the
    // parent alone is enough to let the next trigger through.
    n2->action()->trigger();
    EXPECT_EQ(practice, 0);  // under a disabled item
    n1->setEnabled(true);
    n2->action()->trigger();
    n20->action()->trigger();
    EXPECT_EQ(practice, 1);
    EXPECT_EQ(reset, 1);
}

TEST_F(QtBackend, WindowIsFixedWithHandCursorAndBorderIconsChangeInPlace)
{
    form->setClientSize(320, 360);
    form->setHandCursor();
    platform::Button& button = addButton(296);
    showWindow();
    QMainWindow* window = form->window();
    EXPECT_EQ(form->board()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(widgetOf(button)->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(form->board()->size(), QSize(320, 360));
    // Equal minimum and maximum sizes leave the player nothing to resize.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowMaximizeButtonHint);

    // Changing the window flags of a QWidget the usual way hides it until it is shown again. The
    // visibility of both the widget and its native window is checked right after, with no show in
    // between.
    form->setBorderIcons(platform::biMinimize);
    EXPECT_EQ(form->borderIcons(), platform::biMinimize);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowHandle()->isVisible());
    EXPECT_FALSE(window->windowHandle()->flags() & Qt::WindowCloseButtonHint);

    form->setBorderIcons(platform::biSystemMenu | platform::biMinimize);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowHandle()->flags() & Qt::WindowCloseButtonHint);
}

TEST(QtClose, PlayerCloseNeedsSystemMenuAndEnabledWindow)
{
    struct Case {
        const char* what;
        platform::BorderIcons icons;
        bool enabled;
        bool byEndRequest;
        bool closes;
    } cases[] = {
        {"system menu, enabled", platform::biSystemMenu | platform::biMinimize, true, false, true},
        {"no system menu", platform::biMinimize, true, false, false},
        {"disabled", platform::biSystemMenu | platform::biMinimize, false, false, false},
        {"end request, no system menu, disabled", platform::biMinimize, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only one Qt application may exist at a time, and this one stays terminated once ended,
        // so it lives for a single case and is destroyed before the next begins.
        QtApplication app(argc, argv);
        QtForm& form = app.qtForm();
        int closes = 0;
        // Starts as true, so the check below can pass only if the handler ran and saw the
        // application not yet terminated.
        bool terminatedInHandler = true;
        form.onClose = [&] {
            ++closes;
            terminatedInHandler = app.terminated();
        };
        form.setBorderIcons(c.icons);
        form.setEnabled(c.enabled);
        form.showWindow();
        // An end request goes past both barriers, the missing system menu and the disabled form,
        // but still calls the close handler.
        if (c.byEndRequest)
            app.terminate();
        else
            form.window()->close();
        EXPECT_EQ(closes, c.closes ? 1 : 0);
        EXPECT_EQ(app.terminated(), c.closes);
        EXPECT_EQ(form.window()->isVisible(), !c.closes);
        if (c.closes) {
            EXPECT_FALSE(terminatedInHandler);  // the game's handler runs first
            EXPECT_TRUE(app.sdlSound().isShutDown());
            app.waitForEvents(platform::kForever);  // returns at once
            // A second request must not run the close handler again.
            app.terminate();
            EXPECT_EQ(closes, 1);
        }
    }
}

TEST_F(QtBackend, EndSignalClosesFromTheEventLoop)
{
    int closes = 0;
    form->onClose = [&] { ++closes; };
    // Together with the disabled form this blocks a close by the player, so the close seen below
    // can come only from the signal.
    form->setBorderIcons(platform::biMinimize);
    form->setEnabled(false);
    showWindow();
    // raise() returns after the signal handler has run, so a count of zero right after it shows
    // that the real work was left to the event loop.
    std::raise(SIGTERM);
    EXPECT_EQ(closes, 0);  // not from inside the signal handler
    pump(500);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(app->terminated());
}

TEST_F(QtBackend, RunReturnsOnceNestedWaitsUnwind)
{
    // The first timer enters a wait inside its handler at about 10 ms; the second fires from
    // within that wait at about 60 ms and ends the program. run() may return only after the outer
    // handler has finished.
    platform::Timer& waiter = form->addTimer(10);
    platform::Timer& ender = form->addTimer(60);
    bool unwound = false;
    waiter.onTimer = [&] {
        waiter.setEnabled(false);
        while (!app->terminated())
            app->waitForEvents(platform::kForever);  // a wait of the game
        unwound = true;
    };
    ender.onTimer = [&] { app->terminate(); };
    waiter.setEnabled(true);
    ender.setEnabled(true);
    EXPECT_EQ(app->run(), 0);
    EXPECT_TRUE(unwound);
    EXPECT_TRUE(app->sdlSound().isShutDown());
    // The test itself never switches this timer off, so ending the application has to.
    EXPECT_FALSE(ender.enabled());
}

TEST_F(QtBackend, EnablingARunningTimerKeepsItsSchedule)
{
    platform::Timer& timer = form->addTimer(200);
    Millis tick = -1;
    timer.onTimer = [&] {
        if (tick < 0)
            tick = app->now();
    };
    const Millis start = app->now();
    timer.setEnabled(true);
    pump(120);
    // If the timer starts at 0 and is enabled again at 120, its tick is due at 200. A restart
    // would move it to 320, which is the bound the last check excludes.
    const Millis again = app->now();
    timer.setEnabled(true);
    while (tick < 0)
        app->waitForEvents(platform::kForever);
    EXPECT_GE(tick, start + 200);
    EXPECT_LT(tick, again + 200);  // a restart could not tick before this
}

TEST_F(QtBackend, TimerNeverFiresInsideItsHandlerNorInABurst)
{
    platform::Timer& timer = form->addTimer(20);
    int depth = 0, deepest = 0, ticks = 0;
    bool first = true;
    timer.onTimer = [&] {
        ++ticks;
        // A tick inside the handler would raise depth to 2, and deepest keeps that value after
        // both have returned.
        deepest = std::max(deepest, ++depth);
        if (first) {
            first = false;
            pump(150);  // seven ticks fall due meanwhile
        }
        --depth;
    };
    timer.setEnabled(true);
    while (ticks == 0)
        app->waitForEvents(platform::kForever);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(deepest, 1);
    ticks = 0;
    // Fifteen milliseconds are less than one period of 20, so at most one regular tick can fall
    // due. Seven saved-up ticks would show here.
    pump(15);
    EXPECT_LE(ticks, 1);  // the missed ones do not come all at once
}

TEST_F(QtBackend, WaitingRestsTheProcessorUntilTheDeadline)
{
    // User and system time of the whole process in milliseconds, so work done by other threads
    // counts too.
    auto cpu = [] {
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
    };
    // Milliseconds this thread has spent ready to run but kept off the
    // processor by others: on a loaded machine a wake-up comes that much late
    // through no fault of the wait.
    auto keptWaiting = [] {
        // The kernel gives nanoseconds here, first the time spent running, then the time spent
        // queued. If the file can't be read both stay 0, and the lateness is judged in full.
        std::ifstream stat("/proc/thread-self/schedstat");
        double onCpu = 0, queued = 0;
        stat >> onCpu >> queued;
        return queued / 1e6;
    };
    const double cpuBefore = cpu();
    const double queuedBefore = keptWaiting();
    const Millis start = app->now();
    const Millis deadline = start + 300;
    int waits = 0;
    while (app->now() < deadline) {
        app->waitForEvents(deadline);
        ++waits;
    }
    const Millis end = app->now();
    const double queued = keptWaiting() - queuedBefore;
    // Over 300 ms this allows 90 ms of processor time. A loop that kept asking for the time would
    // use nearly all of it, and would also exceed the limit on waits.
    EXPECT_LT(cpu() - cpuBefore, 0.3 * double(end - start));
    EXPECT_LT(waits, 20);
    // Time spent queued is taken off the delay: 70 ms late with 30 ms queued counts as 40 and
    // passes.
    EXPECT_LT(double(end - deadline) - queued, 50)
        << "of " << (end - deadline) << " ms late, " << queued << " ms were spent waiting for a processor";
}

TEST_F(QtBackend, SplashIsPaintedAtOnceAndGoesOnRelease)
{
    const Surface picture = pattern(400, 200, 5);
    app->showSplash(picture);
    QWidget* splash = app->splash();
    ASSERT_NE(splash, nullptr);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_EQ(splash->size(), QSize(400, 200));
    EXPECT_TRUE(splash->windowFlags() & Qt::FramelessWindowHint);
    const QRect area = splash->screen()->availableGeometry();
    EXPECT_LE((splash->geometry().center() - area.center()).manhattanLength(), 2);
    // No event is handled between showSplash() and this grab, so the picture must already have
    // been painted inside that call.
    const QImage shown = splash->screen()->grabWindow(splash->winId()).toImage();
    EXPECT_TRUE(shows(shown.convertToFormat(QImage::Format_RGB32), picture));

    // QPointer turns null by itself when the widget is destroyed, so the checks below don't touch
    // a deleted object.
    QPointer<QWidget> released = splash;
    app->releaseSplash();
    EXPECT_FALSE(released && released->isVisible());
    // Deferred deletion normally waits for the event loop, which isn't running here, so it is
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(released.isNull());
}

TEST_F(QtBackend, ErrorAddsTheFullStopAndNeedsNoBoxOffscreen)
{
    app->setTitle("ピコタム");
    EXPECT_FALSE(QtApplication::errorBoxShown());
    // Capturing has to begin before the call, since the message is written to stderr during it.
    testing::internal::CaptureStderr();
    app->showError("ﾌｧｲﾙ borg3.bmp は開けません");  // would block here with a box
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ﾌｧｲﾙ borg3.bmp は開けません.\n");
}

TEST_F(QtBackend, RandomIsUniformOverItsRange)
{
    app->randomize();
    std::set<int> seen;
    for (int i = 0; i < 600; ++i) {
        const int v = app->random(6, 0);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 6);
        seen.insert(v);
    }
    // With uniform draws, one given value is missed 600 times with a chance of (5/6)^600, below 1
    // in 10^47, so chance alone won't fail this.
    EXPECT_EQ(seen.size(), 6u);
}

}  // namespace
