// How the real windows look to an X11 window manager: each test starts a
// virtual X server of its own (Xvfb) and reads the windows' properties with
// xprop, as a window manager or a task bar reads them. The caption must be
// exactly the game's, the class and app id the desktop entry's name, the icon
// in every installed size, and the drop-downs must keep their separator lines.
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "app/form1.h"
#include "app/pictures.h"
#include "platform/qt/qt_application.h"
#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/x11.h"

namespace {

namespace fs = std::filesystem;
using testsupport::VirtualDisplay;
using testsupport::windowIconSizes;
using testsupport::windowProperty;

constexpr const char* kAppId = "org.picotam.Picotam";  // the desktop entry is org.picotam.Picotam.desktop

// The real program in a folder with the game's files, on the virtual display.
class RealProgram {
public:
    RealProgram() : folder_(testsupport::makeAssetFolder("picotam-x11"))
    {
        testsupport::ChildOptions options;
        options.cwd = folder_;
        options.set = {"QT_QPA_PLATFORM=xcb"};
        options.unset = {"RESOURCE_NAME"};
        child_ = std::make_unique<testsupport::LiveChild>(PICOTAM_BINARY, options);
    }
    ~RealProgram()
    {
        child_.reset();
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    unsigned long mainWindow() const { return testsupport::mainWindowOf(child_->pid()); }

private:
    fs::path folder_;
    std::unique_ptr<testsupport::LiveChild> child_;
};

TEST(X11Identity, MainWindowCaptionClassAndIconAsAWindowManagerReadsThem)
{
    VirtualDisplay display;
    RealProgram program;
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0u) << "the main window never showed; " << display.report();

    // Both the old and the EWMH caption: nothing appended.
    EXPECT_EQ(windowProperty(window, "WM_NAME"), "\"ピコタム Ver1.2\"");
    EXPECT_EQ(windowProperty(window, "_NET_WM_NAME"), "\"ピコタム Ver1.2\"");
    // Instance and class both name the desktop entry (StartupWMClass).
    EXPECT_EQ(windowProperty(window, "WM_CLASS"), std::string("\"") + kAppId + "\", \"" + kAppId + "\"");
    // The game's 32 x 32 icon at once, and every size installed into the
    // icon theme just after the first paint.
    const std::map<int, int> all{{32, 1}, {48, 1}, {64, 1}, {128, 1}, {256, 1}};
    std::map<int, int> sizes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        sizes.clear();
        for (const auto& [w, h] : windowIconSizes(window)) {
            EXPECT_EQ(w, h);
            ++sizes[w];
        }
        EXPECT_EQ(sizes.count(32), 1u);
        if (sizes != all)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (sizes != all && std::chrono::steady_clock::now() < end);
    EXPECT_EQ(sizes, all);
}

// The real backend in this process, on the virtual display.
class X11Backend : public ::testing::Test {
protected:
    X11Backend()
    {
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::unsetenv("RESOURCE_NAME");
        ::unsetenv("PICOTAM_NO_ERROR_BOX");
        app = std::make_unique<platform::qt::QtApplication>(argc, argv);
        app->setTitle("ピコタム");
    }
    ~X11Backend() override { app.reset(); }

    VirtualDisplay display;
    int argc = 1;
    char name[8] = "picotam";
    char* argv[2] = {name, nullptr};
    std::unique_ptr<platform::qt::QtApplication> app;
};

TEST_F(X11Backend, SplashAndErrorBoxCarryTheSameIdentity)
{
    // Qt's Wayland backend sends the desktop file name as the app id.
    EXPECT_EQ(QGuiApplication::desktopFileName().toStdString(), kAppId);

    app->showSplash(pictures::splash());
    ASSERT_NE(app->splash(), nullptr);
    EXPECT_EQ(windowProperty(app->splash()->winId(), "WM_CLASS"),
              std::string("\"") + kAppId + "\", \"" + kAppId + "\"");
    app->releaseSplash();

    // The error box is captioned with the application's title alone.
    ASSERT_TRUE(platform::qt::QtApplication::errorBoxShown());
    std::string caption, boxClass;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible())
            return;
        caption = windowProperty(box->winId(), "_NET_WM_NAME");
        boxClass = windowProperty(box->winId(), "WM_CLASS");
        poll.stop();
        box->close();
    });
    poll.start(20);
    QTimer::singleShot(20000, [] {
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
    app->showError("ﾌｧｲﾙ borg3.bmp は開けません");
    EXPECT_EQ(caption, "\"ピコタム\"");
    EXPECT_EQ(boxClass, std::string("\"") + kAppId + "\", \"" + kAppId + "\"");
}

// The drop-downs open and close with a separator line where the game puts
// one (得点リセット: line, item, line); Qt would hide such lines by default.
TEST_F(X11Backend, DropDownsKeepTheirSeparatorLines)
{
    testsupport::GameFolder folder;
    picotam::TForm1 form(*app);
    form.FormCreate();
    app->qtForm().showWindow();

    int menusChecked = 0;
    for (const auto& item : app->qtForm().menuItems()) {
        QMenu* menu = item->action()->menu();
        if (menu == nullptr)
            continue;
        ++menusChecked;
        menu->popup(QPoint(10, 10));
        QApplication::processEvents();
        std::string seen;
        for (QAction* action : menu->actions()) {
            ASSERT_TRUE(action->isVisible());
            const QRect place = menu->actionGeometry(action);
            EXPECT_GT(place.height(), 0) << item->caption() << ": '" << action->text().toStdString() << "'";
            seen += action->isSeparator() ? "-" : "i";
        }
        menu->hide();
        if (item->caption() == "得点リセット")
            EXPECT_EQ(seen, "-i-");
        else
            EXPECT_EQ(seen, "-iiiiii-i-");  // the practice menu: N21, N2..N7, N8, N10, N22
    }
    EXPECT_EQ(menusChecked, 2);
}

}  // namespace
