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

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/form1.h"
#include "app/pictures.h"
#include "platform/qt/qt_application.h"
#include "tests/support/game_fixture.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kAppId = "org.picotam.Picotam";  // the desktop entry is org.picotam.Picotam.desktop

// Runs a shell command and returns what it wrote on standard output.
std::string output(const std::string& command)
{
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// One property of a window as xprop prints it, without the name and type:
// `"ピコタム Ver1.2"` or `"a", "b"`; empty if the window lacks it.
std::string property(unsigned long window, const std::string& name)
{
    const std::string line = output("xprop -id " + std::to_string(window) + " " + name + " 2>/dev/null");
    const std::size_t eq = line.find(" = ");
    if (eq == std::string::npos)
        return {};
    std::string value = line.substr(eq + 3);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

// The sizes in a window's _NET_WM_ICON: width, height, then the pixels, for
// each picture in turn.
std::vector<std::pair<int, int>> iconSizes(unsigned long window)
{
    const std::string line =
        output("xprop -len 100000000 -id " + std::to_string(window) + " -f _NET_WM_ICON 32c _NET_WM_ICON");
    std::vector<long> values;
    std::istringstream in(line.substr(std::min(line.size(), line.find('=') + 1)));
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::stol(item));
    std::vector<std::pair<int, int>> sizes;
    for (std::size_t i = 0; i + 1 < values.size(); i += 2 + std::size_t(values[i] * values[i + 1]))
        sizes.emplace_back(int(values[i]), int(values[i + 1]));
    return sizes;
}

// A virtual X server for the life of the test; DISPLAY names it meanwhile.
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        if (rc != 0) {
            ::close(fds[0]);
            throw std::runtime_error("cannot start Xvfb (scripts/setup test installs it)");
        }
        // Xvfb writes its display number once it accepts clients.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(fds[0]);
        if (number.empty())
            throw std::runtime_error("Xvfb gave no display number");
        display_ = ":" + number;
        if (const char* old = std::getenv("DISPLAY"))
            previous_ = old;
        ::setenv("DISPLAY", display_.c_str(), 1);
    }
    ~VirtualDisplay()
    {
        if (previous_.empty())
            ::unsetenv("DISPLAY");
        else
            ::setenv("DISPLAY", previous_.c_str(), 1);
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

private:
    pid_t pid_ = -1;
    std::string display_;
    std::string previous_;
};

// The real program as a child in a folder with the game's files, on the
// virtual display; ended at the end of the test.
class RealProgram {
public:
    RealProgram() : folder_(testsupport::makeAssetFolder("picotam-x11"))
    {
        std::vector<std::string> env;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            if (entry.rfind("QT_QPA_PLATFORM=", 0) != 0 && entry.rfind("RESOURCE_NAME=", 0) != 0)
                env.push_back(entry);
        }
        env.emplace_back("QT_QPA_PLATFORM=xcb");
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, folder_.c_str());
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::string binary = PICOTAM_BINARY;
        char* argv[] = {binary.data(), nullptr};
        const int rc = posix_spawn(&pid_, binary.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            throw std::runtime_error("cannot start the program");
    }
    ~RealProgram()
    {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    RealProgram(const RealProgram&) = delete;
    RealProgram& operator=(const RealProgram&) = delete;

    // The main window once it is mapped (a normal window of this process;
    // the splash is a splash window), or 0 after 30 s.
    unsigned long mainWindow() const
    {
        const auto until = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < until) {
            std::istringstream ids(
                output("xdotool search --onlyvisible --pid " + std::to_string(pid_) + " 2>/dev/null"));
            unsigned long id;
            while (ids >> id)
                if (property(id, "_NET_WM_WINDOW_TYPE") == "_NET_WM_WINDOW_TYPE_NORMAL")
                    return id;
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

private:
    fs::path folder_;
    pid_t pid_ = -1;
};

TEST(X11Identity, MainWindowCaptionClassAndIconAsAWindowManagerReadsThem)
{
    VirtualDisplay display;
    RealProgram program;
    const unsigned long window = program.mainWindow();
    ASSERT_NE(window, 0u) << "the main window never showed";

    // Both the old and the EWMH caption: nothing appended.
    EXPECT_EQ(property(window, "WM_NAME"), "\"ピコタム Ver1.2\"");
    EXPECT_EQ(property(window, "_NET_WM_NAME"), "\"ピコタム Ver1.2\"");
    // Instance and class both name the desktop entry (StartupWMClass).
    EXPECT_EQ(property(window, "WM_CLASS"), std::string("\"") + kAppId + "\", \"" + kAppId + "\"");
    // The game's 32 x 32 icon and every size installed into the icon theme.
    std::map<int, int> sizes;
    for (const auto& [w, h] : iconSizes(window)) {
        EXPECT_EQ(w, h);
        ++sizes[w];
    }
    EXPECT_EQ(sizes, (std::map<int, int>{{32, 1}, {48, 1}, {64, 1}, {128, 1}, {256, 1}}));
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
    EXPECT_EQ(property(app->splash()->winId(), "WM_CLASS"), std::string("\"") + kAppId + "\", \"" + kAppId + "\"");
    app->releaseSplash();

    // The error box is captioned with the application's title alone.
    ASSERT_TRUE(platform::qt::QtApplication::errorBoxShown());
    std::string caption, boxClass;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (box == nullptr || !box->isVisible())
            return;
        caption = property(box->winId(), "_NET_WM_NAME");
        boxClass = property(box->winId(), "WM_CLASS");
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
