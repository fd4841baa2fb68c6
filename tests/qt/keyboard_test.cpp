// The game without a mouse on the desktop: Space, Enter and 1 to 9 reach the
// game from whatever widget has the focus, once for each press; F10 opens the
// menu bar, whose own keys rule while it has the keyboard; screen readers
// find the window, the board, the buttons and the announcements by name.
#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <xcb/xcb.h>
// The keyboard extension's C header names two fields `explicit`.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "platform/qt/qt_application.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/scripted_qt_application.h"
#include "tests/support/x11.h"

namespace {

using platform::Key;
using platform::Millis;

int argc = 1;
char arg0[] = "keyboard_test";
char* argv[] = {arg0, nullptr};

// The window shown and active (its first button has the focus then), and
// keys typed into it as the window system hands them over.
class ShownWindow {
public:
    explicit ShownWindow(platform::qt::QtApplication& app) : app_(app), form_(app.qtForm())
    {
        form_.showWindow();
        form_.window()->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(form_.window()));
    }

    void type(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(form_.window()->windowHandle(), key, modifiers);
        app_.processEvents();
    }
    void pump(Millis ms)
    {
        const Millis end = app_.now() + ms;
        while (!app_.terminated() && app_.now() < end)
            app_.waitForEvents(end);
    }
    // Lets the event loop run until ready() holds, or `limit` has passed.
    bool until(const std::function<bool()>& ready, Millis limit = 10000)
    {
        const Millis end = app_.now() + limit;
        while (!ready() && app_.now() < end)
            pump(10);
        return ready();
    }

private:
    platform::qt::QtApplication& app_;
    platform::qt::QtForm& form_;
};

// ------------------------------------------------------- the bare backend

class KeyboardBackend : public ::testing::Test {
protected:
    KeyboardBackend()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        app = std::make_unique<platform::qt::QtApplication>(argc, argv);
        form = &app->qtForm();
        const platform::Surface glyph(48, 31, platform::rgb(204, 204, 204));
        // Both in sight, so that a button pressing itself would count.
        platform::Button& start = form->addButton(252, 296, 56, 41, glyph, platform::rgb(204, 204, 204));
        platform::Button& hit = form->addButton(252, 200, 56, 41, glyph, platform::rgb(204, 204, 204));
        start.onClick = [this] { ++clicks; };
        hit.onClick = [this] { ++clicks; };
        form->onKey = [this](Key key) { keys.push_back(key); };
        startButton = form->buttons()[0]->widget();
        hitButton = form->buttons()[1]->widget();
        window = std::make_unique<ShownWindow>(*app);
    }

    void send(QWidget* to, QEvent::Type type, Qt::Key key, bool autoRepeat)
    {
        QKeyEvent event(type, key, Qt::NoModifier, key == Qt::Key_Space ? QStringLiteral(" ") : QString(), autoRepeat);
        QApplication::sendEvent(to, &event);
    }

    std::unique_ptr<platform::qt::QtApplication> app;
    platform::qt::QtForm* form = nullptr;
    QPushButton* startButton = nullptr;
    QPushButton* hitButton = nullptr;
    std::unique_ptr<ShownWindow> window;
    std::vector<Key> keys;
    int clicks = 0;
};

TEST_F(KeyboardBackend, GameKeysReachTheGameOnceWhateverHasTheFocus)
{
    // The tab order stays the buttons' own: the first one has the focus.
    EXPECT_EQ(QApplication::focusWidget(), startButton);
    window->type(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), hitButton);

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::optional<Key> game;
    } cases[] = {
        {Qt::Key_Space, Qt::NoModifier, Key::Space},
        {Qt::Key_Return, Qt::NoModifier, Key::Enter},
        {Qt::Key_Enter, Qt::KeypadModifier, Key::Enter},
        {Qt::Key_1, Qt::NoModifier, Key::Digit1},
        {Qt::Key_9, Qt::NoModifier, Key::Digit9},
        {Qt::Key_5, Qt::KeypadModifier, Key::Digit5},
        {Qt::Key_0, Qt::NoModifier, std::nullopt},
        {Qt::Key_A, Qt::NoModifier, std::nullopt},
        {Qt::Key_1, Qt::ControlModifier, std::nullopt},
        {Qt::Key_Space, Qt::ShiftModifier, std::nullopt},
        // A layout that types its digits with Shift (the key table lets Shift
        // go with a digit, not with Space or Enter).
        {Qt::Key_3, Qt::ShiftModifier, Key::Digit3},
        {Qt::Key_Return, Qt::ShiftModifier, std::nullopt},
    };
    const struct {
        const char* name;
        QWidget* widget;
    } focus[] = {{"start button", startButton}, {"hit button", hitButton}, {"nothing", nullptr}};
    for (const auto& f : focus) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(f.name) + ", key " + QKeySequence(c.key | c.modifiers).toString().toStdString());
            if (f.widget != nullptr)
                f.widget->setFocus();
            else if (QWidget* focused = QApplication::focusWidget())
                focused->clearFocus();
            keys.clear();
            window->type(c.key, c.modifiers);
            EXPECT_EQ(keys, c.game ? std::vector<Key>{*c.game} : std::vector<Key>{});
        }
    }
    // Space and Enter went to the game alone: no button pressed itself.
    EXPECT_EQ(clicks, 0);
}

TEST_F(KeyboardBackend, AHeldKeyCountsOnceAndADisabledWindowTakesNone)
{
    // Held down: one press, its repeats, one release.
    send(startButton, QEvent::KeyPress, Qt::Key_Space, false);
    for (int i = 0; i < 3; ++i) {
        send(startButton, QEvent::KeyRelease, Qt::Key_Space, true);
        send(startButton, QEvent::KeyPress, Qt::Key_Space, true);
    }
    send(startButton, QEvent::KeyRelease, Qt::Key_Space, false);
    EXPECT_EQ(keys, std::vector<Key>{Key::Space});
    EXPECT_FALSE(startButton->isDown());

    keys.clear();
    form->setEnabled(false);
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_3, Qt::Key_F10})
        window->type(key);
    EXPECT_TRUE(keys.empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);

    form->setEnabled(true);
    window->type(Qt::Key_Return);
    EXPECT_EQ(keys, std::vector<Key>{Key::Enter});
    EXPECT_EQ(clicks, 0);
}

// ------------------------------------------------------------- the game

class KeyboardGame : public ::testing::Test {
protected:
    KeyboardGame()
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        app = std::make_unique<testsupport::ScriptedApplication>(argc, argv);
        app->setTitle("ピコタム");
        form = std::make_unique<picotam::TForm1>(*app);
        form->FormCreate();
        // The game's keys, counted on their way in.
        platform::qt::QtForm& qtForm = app->qtForm();
        qtForm.onKey = [this, game = qtForm.onKey](Key key) {
            ++keysToGame;
            game(key);
        };
        window = std::make_unique<ShownWindow>(*app);
    }
    ~KeyboardGame() override
    {
        window.reset();
        form.reset();
        app.reset();
    }

    // The backend's own button behind the game's.
    static QPushButton* widgetOf(platform::Button* b) { return static_cast<platform::qt::QtButton*>(b)->widget(); }
    bool hitButtonInPlay() const
    {
        return form->BitBtn2->top() == picotam::kButtonInPlayTop && form->BitBtn2->visible() &&
               form->BitBtn2->enabled();
    }
    QMenuBar* bar() { return app->qtForm().window()->menuBar(); }
    QString litEntry() { return bar()->activeAction() != nullptr ? bar()->activeAction()->text() : QString(); }
    QMenu* openDropDown() { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); }

    testsupport::GameFolder folder;
    std::unique_ptr<testsupport::ScriptedApplication> app;
    std::unique_ptr<picotam::TForm1> form;
    std::unique_ptr<ShownWindow> window;
    int keysToGame = 0;
};

TEST_F(KeyboardGame, SpaceStartsOnceAndStrikesEnterStrikesToo)
{
    app->script[picotam::DrawDeal] = {0, 1, 2, 3, 4, 5, 0, 6, 5, 4, 3, 2};  // slot 1 a miss, twice
    int starts = 0;
    form->BitBtn1->onClick = [this, &starts, start = form->BitBtn1->onClick] {
        ++starts;
        start();
    };
    ASSERT_EQ(QApplication::focusWidget(), widgetOf(form->BitBtn1));

    window->type(Qt::Key_Space);
    EXPECT_EQ(starts, 1);
    EXPECT_TRUE(form->Timer1->enabled());  // the column spins
    window->pump(100);
    EXPECT_EQ(starts, 1);

    // The start button has gone and took the focus with it: the keys still
    // press the button in view. A full-power strike lands on slot 1.
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Enter}) {
        const int hits = form->dat[picotam::kDatHits];
        ASSERT_TRUE(window->until([&] { return hitButtonInPlay(); }));
        form->dat[picotam::kDatMeter] = 1;
        window->type(key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        EXPECT_EQ(form->dat[picotam::kDatHits], hits + 1);
    }
    EXPECT_EQ(form->point, 100);
    EXPECT_EQ(starts, 1);
}

TEST_F(KeyboardGame, TheMenusKeepTheirKeysWhileTheyHaveTheKeyboard)
{
    form->point = 150;
    form->ptset(form->point);

    // F10 opens 得点リセット, the first entry with a caption that is enabled,
    // its item lit. The arrows pass the fillers and the greyed practice menu.
    window->type(Qt::Key_F10);
    ASSERT_NE(openDropDown(), nullptr);
    EXPECT_EQ(litEntry(), "得点リセット");
    ASSERT_NE(openDropDown()->activeAction(), nullptr);
    EXPECT_EQ(openDropDown()->activeAction()->text(), "得点リセット");
    for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Left, Qt::Key_1, Qt::Key_Down}) {
        window->type(key);
        EXPECT_EQ(litEntry(), "得点リセット") << QKeySequence(key).toString().toStdString();
    }
    ASSERT_NE(openDropDown(), nullptr);
    window->type(Qt::Key_Return);  // chooses the item, not the start button
    EXPECT_EQ(openDropDown(), nullptr);
    EXPECT_EQ(form->point, 200);
    EXPECT_EQ(keysToGame, 0);
    EXPECT_TRUE(form->BitBtn1->visible());

    // Escape goes back to the bar, which keeps the keyboard: Space opens the
    // entry again. Escape twice more leaves the menus.
    window->type(Qt::Key_F10);
    window->type(Qt::Key_Escape);
    EXPECT_EQ(openDropDown(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), bar());
    window->type(Qt::Key_Left);
    EXPECT_EQ(litEntry(), "得点リセット");
    window->type(Qt::Key_Space);
    EXPECT_NE(openDropDown(), nullptr);
    window->type(Qt::Key_Escape);
    window->type(Qt::Key_Escape);
    EXPECT_EQ(openDropDown(), nullptr);
    EXPECT_TRUE(litEntry().isEmpty());
    EXPECT_EQ(keysToGame, 0);
    EXPECT_TRUE(form->BitBtn1->visible());

    // The focus is back where it was, and Space starts the game.
    EXPECT_EQ(QApplication::focusWidget(), widgetOf(form->BitBtn1));
    window->type(Qt::Key_Space);
    EXPECT_EQ(keysToGame, 1);
    EXPECT_FALSE(form->BitBtn1->visible());
}

// With the focus gone (the start button hid itself under it), leaving the
// menus by F10 again or by Escape gives it to the game: the board, or the
// hit button once it is in view; and the next Space reaches the game.
TEST_F(KeyboardGame, LeavingTheMenusGivesTheFocusBackToTheGame)
{
    app->script[picotam::DrawDeal] = {0, 1, 2, 3, 4, 5};
    window->type(Qt::Key_Space);
    ASSERT_TRUE(window->until([&] { return hitButtonInPlay(); }));
    QWidget* hit = widgetOf(form->BitBtn2);
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    for (const std::vector<Qt::Key>& leave :
         {std::vector<Qt::Key>{Qt::Key_F10, Qt::Key_F10}, {Qt::Key_F10, Qt::Key_Escape, Qt::Key_Escape}}) {
        SCOPED_TRACE(leave.size() == 2 ? "F10 twice" : "F10, Escape, Escape");
        window->type(Qt::Key_F10);
        ASSERT_NE(openDropDown(), nullptr);
        for (std::size_t i = 1; i < leave.size(); ++i)
            window->type(leave[i]);
        window->pump(50);
        EXPECT_EQ(openDropDown(), nullptr) << "the drop-down closes";
        EXPECT_TRUE(litEntry().isEmpty()) << "the bar is left";
        EXPECT_EQ(QApplication::focusWidget(), hit) << "the focus is on the button in view";
        hit->clearFocus();
    }
    // Parked under the board, the hit button is hidden from Tab and from
    // screen readers, and the focus goes to the board; the game still
    // counts it shown. Back in play, it is there again.
    hit->setFocus();
    form->BitBtn2->setTop(picotam::kHitParkedTop);
    window->pump(50);
    EXPECT_TRUE(form->BitBtn2->visible());
    EXPECT_FALSE(hit->isVisible());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(hit)->state().invisible);
    EXPECT_EQ(QApplication::focusWidget(), app->qtForm().board());
    form->BitBtn2->setTop(picotam::kButtonInPlayTop);
    EXPECT_TRUE(hit->isVisible());
    // A full-power strike: the miss in slot 1.
    const int keys = keysToGame;
    form->dat[picotam::kDatMeter] = 1;
    window->type(Qt::Key_Space);
    EXPECT_EQ(keysToGame, keys + 1) << "the next key is the game's";
    EXPECT_EQ(form->dat[picotam::kDatHits], 1);
}

// The practice entries sit under a title that is never enabled: assistive
// technology sees them disabled, while the game's own state is untouched.
TEST_F(KeyboardGame, EntriesUnderADisabledTitleAreDisabledForScreenReaders)
{
    auto* practice = static_cast<platform::qt::QtMenuItem*>(form->N2);
    EXPECT_TRUE(form->N2->enabled());
    EXPECT_FALSE(practice->action()->isEnabled());
    EXPECT_TRUE(static_cast<platform::qt::QtMenuItem*>(form->N20)->action()->isEnabled());
    form->N1->setEnabled(true);
    EXPECT_TRUE(practice->action()->isEnabled());
    form->N1->setEnabled(false);
    EXPECT_FALSE(practice->action()->isEnabled());
}

// The accessible object of role under root, depth first.
QAccessibleInterface* findRole(QAccessibleInterface* root, QAccessible::Role role)
{
    if (root == nullptr || root->role() == role)
        return root;
    for (int i = 0; i < root->childCount(); ++i)
        if (QAccessibleInterface* found = findRole(root->child(i), role))
            return found;
    return nullptr;
}

TEST_F(KeyboardGame, ScreenReadersFindTheWindowTheBoardTheButtonsAndTheNews)
{
    platform::qt::QtForm& qtForm = app->qtForm();
    const auto name = [](QObject* o) { return QAccessible::queryAccessibleInterface(o)->text(QAccessible::Name); };
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(qtForm.window());
    EXPECT_EQ(window->text(QAccessible::Name), "ピコタム Ver1.2");
    EXPECT_EQ(name(qtForm.board()), "ハンマーゲーム");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(qtForm.board())->text(QAccessible::Description),
              "スペースかエンターで、見えているボタンを押します（スタート、次に打つ）");
    EXPECT_EQ(name(widgetOf(form->BitBtn1)), "スタート");
    EXPECT_EQ(name(widgetOf(form->BitBtn2)), "打つ");
    // The hit button waits parked below the board: no Tab stop, not showing.
    EXPECT_FALSE(widgetOf(form->BitBtn2)->isVisible());
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(widgetOf(form->BitBtn2))->state().invisible);

    // The announcements: a notification in the window, named by the latest.
    QAccessibleInterface* news = findRole(window, QAccessible::Notification);
    ASSERT_NE(news, nullptr);
    EXPECT_EQ(
        news->text(QAccessible::Name),
        "ハンマーゲーム。スペースかエンターで、見えているボタンを押します（スタート、次に打つ）。得点 200。ヒット 0");
    form->point = 150;
    form->N20Click();  // 得点リセット
    EXPECT_EQ(news->text(QAccessible::Name), "ヒット 0。得点 200");
    // It takes no room and draws nothing: the window is the board and the bar.
    EXPECT_TRUE(news->rect().isEmpty());
    EXPECT_FALSE(news->state().invisible);
    EXPECT_EQ(qtForm.window()->size(), QSize(320, 360 + qtForm.window()->menuBar()->height()));
}

// -------------------------------------------------- the real program on X11

// The board of a window as the X server holds it: the lowest 320 x 360
// pixels (the menu bar is above). Empty if it cannot be read.
platform::Surface boardOf(xcb_connection_t* x, unsigned long window)
{
    platform::Surface board;
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(x, xcb_get_geometry(x, xcb_window_t(window)), nullptr);
    if (geometry == nullptr)
        return board;
    constexpr int kWidth = 320, kHeight = 360;
    if (geometry->width >= kWidth && geometry->height >= kHeight) {
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(x,
                                xcb_get_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_window_t(window), 0,
                                              std::int16_t(geometry->height - kHeight), kWidth, kHeight, ~0u),
                                nullptr);
        if (image != nullptr && image->depth == 24 && xcb_get_image_data_length(image) == kWidth * kHeight * 4) {
            board.resize(kWidth, kHeight);
            const auto* pixels = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(image));
            for (int y = 0; y < kHeight; ++y)
                for (int x0 = 0; x0 < kWidth; ++x0)
                    board.setPixel(x0, y, pixels[y * kWidth + x0] & 0xffffffu);
        }
        std::free(image);
    }
    std::free(geometry);
    return board;
}

// A number the board shows in glyphs of the digit sheet; -1 if a place holds
// none.
int numberShown(const std::vector<int>& digits)
{
    int n = 0;
    for (const int d : digits) {
        if (d < 0 || d > 9)
            return -1;
        n = n * 10 + d;
    }
    return n;
}

platform::Surface part(const platform::Surface& s, const platform::Rect& r)
{
    platform::Surface out(int(r.width()), int(r.height()));
    platform::blit(out, platform::Rect{0, 0, r.Right - r.Left, r.Bottom - r.Top}, s, r);
    return out;
}

void rest(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Polls until ready() holds, or `seconds` have passed; whether it holds.
bool until(const std::function<bool()>& ready, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!ready() && std::chrono::steady_clock::now() < end)
        rest(50);
    return ready();
}

TEST(KeyboardOnX11, AHammerTurnAMiniGameAndTheScoreResetWithKeysAlone)
{
    testsupport::VirtualDisplay display;
    testsupport::AssetCopy folder("picotam-keys");
    platform::Surface seg;
    seg.loadFromFile((folder.path() / "seg.bmp").string());
    testsupport::ChildOptions options;
    options.cwd = folder.path();
    options.set = {"QT_QPA_PLATFORM=xcb", "SDL_AUDIODRIVER=dummy"};
    options.limit = std::chrono::seconds(150);
    testsupport::LiveChild program(PICOTAM_BINARY, options);
    const unsigned long window = testsupport::mainWindowOf(program.pid());
    ASSERT_NE(window, 0u) << "the main window never showed; " << display.report();

    xcb_connection_t* x = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(x), 0);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closeX(x, xcb_disconnect);
    const auto score = [&] { return numberShown(testsupport::scoreShown(boardOf(x, window), seg)); };
    const auto hits = [&] { return numberShown(testsupport::hitsShown(boardOf(x, window), seg)); };
    // A key as X delivers it to the window; no pointer moves, nothing clicks.
    const auto key = [&](const std::string& name) {
        testsupport::commandOutput("xdotool key --window " + std::to_string(window) + " " + name + " 2>/dev/null");
    };
    const platform::Rect column{20, 70, 190, 310};  // the six slots
    const platform::Rect title{210, 2, 318, 32};    // ピコタム, or the mini-game's name
    const auto shows = [&](const platform::Rect& r) { return part(boardOf(x, window), r); };

    ASSERT_TRUE(until([&] { return score() == 200 && hits() == 0; })) << display.report();
    const platform::Surface still = shows(column);
    const platform::Surface hammer = shows(title);
    rest(200);
    ASSERT_EQ(shows(column), still);  // nothing moves before the start

    // Space presses the start button: the column spins.
    key("space");
    ASSERT_TRUE(until([&] { return !(shows(column) == still); }));

    // Space strikes once the hit button is up (while the column spins it
    // does nothing). A miss ends the turn at once; any other face opens a
    // mini-game, which 1 or Space plays (whichever its stage takes) until
    // the hammer board is back and counts the turn. Turns go on until a
    // mini-game has been played.
    bool miniGame = false;
    int turns = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(100);
    for (bool digit = false; std::chrono::steady_clock::now() < end; rest(250)) {
        if (!(shows(title) == hammer)) {
            miniGame = true;
            key(digit ? "1" : "space");
            digit = !digit;
            continue;
        }
        const int counted = hits();
        if (counted > turns) {
            turns = counted;
            if (miniGame)
                break;
            continue;
        }
        key("space");
    }
    ASSERT_TRUE(miniGame && turns > 0) << turns << " turns in 100 s, mini-game seen: " << miniGame;

    // F10 opens 得点リセット with its item lit; Down stays on the only item,
    // Enter chooses it.
    key("F10");
    key("Down");
    key("Return");
    EXPECT_TRUE(until([&] { return score() == 200 && hits() == 0; }));
}

// ------------------------------------------- held keys on a real X server

// Keys held down on the X server (xdotool through XTEST, so that the server
// repeats them as it does a keyboard's) while the window takes its events.
class HeldOnX11 : public ::testing::Test {
protected:
    HeldOnX11()
    {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        app = std::make_unique<platform::qt::QtApplication>(argc, argv);
        form = &app->qtForm();
        form->onKey = [this](Key key) { keys.push_back(key); };
        const platform::Surface glyph(48, 31, platform::rgb(204, 204, 204));
        form->addButton(252, 296, 56, 41, glyph, platform::rgb(204, 204, 204)).onClick = [this] { ++clicks; };
        counter = std::make_unique<PressCounter>(form->window());
        qApp->installEventFilter(counter.get());
        window = std::make_unique<ShownWindow>(*app);
    }

    // What the window system handed the main window: presses of Space, and
    // releases of X (the mark that all before it has come in).
    class PressCounter : public QObject {
    public:
        explicit PressCounter(QWidget* window) : window_(window) { }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (watched == window_->windowHandle() &&
                (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease)) {
                const auto* key = static_cast<QKeyEvent*>(event);
                if (key->key() == Qt::Key_Space && event->type() == QEvent::KeyPress)
                    ++spacePresses;
                if (key->key() == Qt::Key_X && event->type() == QEvent::KeyRelease)
                    ++marks;
            }
            return false;
        }
        int spacePresses = 0;
        int marks = 0;

    private:
        QWidget* window_;
    };

    static void xdotool(const std::string& args) { testsupport::commandOutput("xdotool " + args + " 2>/dev/null"); }

    // Types X and waits until the window has taken it: every key event sent
    // before it has been handled then.
    bool settled()
    {
        const int before = counter->marks;
        xdotool("key x");
        return window->until([&] { return counter->marks > before; }, 60000);
    }

    testsupport::VirtualDisplay display;
    std::unique_ptr<platform::qt::QtApplication> app;
    platform::qt::QtForm* form = nullptr;
    std::unique_ptr<PressCounter> counter;
    std::unique_ptr<ShownWindow> window;
    std::vector<Key> keys;
    int clicks = 0;
};

// Held for 3 s, as the server sends the repeats to the game (presses
// alone) and as it sends them to a client that has not asked (a release and
// a press each).
TEST_F(HeldOnX11, AKeyHeldForThreeSecondsPressesOnce)
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    ASSERT_NE(x11, nullptr);
    for (const bool detectable : {true, false}) {
        SCOPED_TRACE(detectable ? "repeats as presses" : "repeats as releases and presses");
        if (!detectable) {
            xcb_connection_t* c = x11->connection();
            std::free(xcb_xkb_per_client_flags_reply(
                c,
                xcb_xkb_per_client_flags(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0,
                                         0, 0, 0),
                nullptr));
        }
        keys.clear();
        const int pressesBefore = counter->spacePresses;
        xdotool("keydown space");
        window->pump(3000);
        xdotool("keyup space");
        ASSERT_TRUE(settled()) << "the window never took a key; " << display.report();
        const int presses = counter->spacePresses - pressesBefore;
        ASSERT_GT(presses, 1) << "the X server sent no repeat of the held key";
        EXPECT_EQ(keys.size(), 1u) << "a held key counts once until its release (" << presses
                                   << " presses came from the server)";
        // And the next press is a press again.
        xdotool("key space");
        ASSERT_TRUE(settled());
        EXPECT_EQ(keys, (std::vector<Key>{Key::Space, Key::Space}));
    }
    EXPECT_EQ(clicks, 0);
}

TEST_F(HeldOnX11, AKeyReleasedInAnotherWindowCountsAsReleased)
{
    xdotool("keydown space");
    ASSERT_TRUE(window->until([&] { return keys.size() == 1; }, 60000));
    // The focus goes to another window; Space comes up there.
    QWidget other;
    other.resize(100, 100);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other, 60000));
    xdotool("keyup space");
    form->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form->window(), 60000));
    xdotool("key space");
    ASSERT_TRUE(settled());
    EXPECT_EQ(keys, (std::vector<Key>{Key::Space, Key::Space}))
        << "a key counts as released once the focus leaves the window";
}

}  // namespace
