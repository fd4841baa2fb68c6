// The real program in hostile surroundings, as a child process: standard
// error a closed pipe, no display or a platform that shows no window, scale
// factors Qt cannot work with, a window destroyed by another X client, a
// sound server that accepts the connection and never answers.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/game_fixture.h"
#include "tests/support/x11.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::ChildOptions;
using testsupport::ChildResult;

// A folder with the game's files for the life of the test.
using Folder = testsupport::AssetCopy;

// Standard error without Qt's remark about XDG_RUNTIME_DIR, line by line.
std::vector<std::string> errLines(const ChildResult& r)
{
    std::vector<std::string> lines;
    std::istringstream in(r.err);
    std::string line;
    while (std::getline(in, line))
        if (line.find("XDG_RUNTIME_DIR") == std::string::npos)
            lines.push_back(line);
    return lines;
}

// Ends the real program right after the board's first paint, with status 0.
const std::vector<std::string> kFirstPaintOnly = {"PICOTAM_REPORT_FIRST_PAINT=1", "PICOTAM_EXIT_AFTER_FIRST_PAINT=1"};

TEST(Surroundings, ClosedStandardErrorNeverEndsTheProgram)
{
    Folder folder("picotam-pipe");
    fs::remove(folder.path() / "borg3.bmp");
    ChildOptions options;
    options.cwd = folder.path();
    options.closedStderr = true;  // the start-up error is written there
    const ChildResult r = runChild(PICOTAM_BINARY, options);
    EXPECT_TRUE(r.exited) << r.describe();  // not SIGPIPE
    EXPECT_EQ(r.status, 1) << r.describe();
}

struct NoWindow {
    const char* name;
    std::vector<std::string> set;
    friend void PrintTo(const NoWindow& c, std::ostream* os) { *os << c.name; }
};

class WithoutAWindow : public ::testing::TestWithParam<NoWindow> { };

// Each ends at once with status 1 and one line that says what is wrong,
// instead of Qt's abort, or a game nobody can see running for ever.
TEST_P(WithoutAWindow, SaysSoInOneLineAndEnds)
{
    Folder folder("picotam-nowindow");
    ChildOptions options;
    options.cwd = folder.path();
    options.set = GetParam().set;
    options.unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    options.limit = 20s;
    const ChildResult r = runChild(PICOTAM_BINARY, options);
    EXPECT_TRUE(r.exited) << r.describe();
    EXPECT_EQ(r.status, 1) << r.describe();
    const std::vector<std::string> lines = errLines(r);
    ASSERT_EQ(lines.size(), 1u) << r.describe();
    EXPECT_EQ(lines[0].rfind("picotam: cannot open a window: ", 0), 0u) << lines[0];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WithoutAWindow,
    ::testing::Values(NoWindow{"NoDisplay", {"QT_QPA_PLATFORM=xcb"}}, NoWindow{"DefaultPlatformNoDisplay", {}},
                      NoWindow{"UnknownPlatform", {"QT_QPA_PLATFORM=no-such-platform"}},
                      NoWindow{"FallbackToAPlatformWithoutWindows", {"QT_QPA_PLATFORM=xcb;offscreen"}}),
    [](const auto& info) { return std::string(info.param.name); });

class ScaleFactor : public ::testing::TestWithParam<const char*> { };

// A scale factor that cannot work is ignored or brought within reach, with
// one warning; the game starts as usual.
TEST_P(ScaleFactor, ThatCannotWorkIsSetAsideWithAWarning)
{
    Folder folder("picotam-scale");
    ChildOptions options;
    options.cwd = folder.path();
    options.set = kFirstPaintOnly;
    options.set.push_back("QT_QPA_PLATFORM=offscreen");
    options.set.push_back(std::string("QT_SCALE_FACTOR=") + GetParam());
    const ChildResult r = runChild(PICOTAM_BINARY, options);
    EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
    std::vector<std::string> warnings;
    for (const std::string& line : errLines(r))
        if (line.find("first paint") == std::string::npos)
            warnings.push_back(line);
    ASSERT_EQ(warnings.size(), 1u) << r.describe();
    EXPECT_EQ(warnings[0].rfind(std::string("picotam: QT_SCALE_FACTOR=") + GetParam() + " ", 0), 0u) << warnings[0];
}

INSTANTIATE_TEST_SUITE_P(Cases, ScaleFactor, ::testing::Values("0", "nan", "-2", "inf", "abc", "1e9", "0.001"),
                         [](const auto& info) {
                             std::string name;
                             for (const char c : std::string(info.param))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ------------------------------------------------------------- under X11

// The real program on a virtual display, in a folder of its own.
class OnX11 : public ::testing::Test {
protected:
    void start(std::vector<std::string> set = {})
    {
        ChildOptions options;
        options.cwd = folder.path();
        options.set = std::move(set);
        options.set.push_back("QT_QPA_PLATFORM=xcb");
        program = std::make_unique<testsupport::LiveChild>(PICOTAM_BINARY, options);
        window = testsupport::mainWindowOf(program->pid());
        ASSERT_NE(window, 0u) << "the main window never showed; " << display.report();
    }

    testsupport::VirtualDisplay display;
    Folder folder{"picotam-onx11"};
    std::unique_ptr<testsupport::LiveChild> program;
    unsigned long window = 0;
};

TEST_F(OnX11, AWindowDestroyedByAnotherClientEndsTheProgram)
{
    start();
    xcb_connection_t* other = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    xcb_destroy_window(other, xcb_window_t(window));
    free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));  // the request has been done
    xcb_disconnect(other);
    const ChildResult r = program->wait(10s);
    EXPECT_FALSE(r.hung) << "still running, unseen";
    EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
}

// A UNIX socket that takes every connection and never says a word, as a
// sound server that hangs does.
class SilentServer {
public:
    SilentServer() : path_(fs::temp_directory_path() / ("picotam-silent-" + std::to_string(::getpid())))
    {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        path_.string().copy(address.sun_path, sizeof address.sun_path - 1);
        fs::remove(path_);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 16) != 0)
            throw std::runtime_error("cannot listen on " + path_.string());
        // Non-blocking before the taker starts: a taker blocked in accept()
        // for a connection that never comes would hold the test up for ever.
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
        taker_ = std::thread([this] {
            while (!stop_) {
                const int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
                if (client >= 0) {
                    held_.push_back(client);
                    connections_ = held_.size();
                } else {
                    std::this_thread::sleep_for(10ms);
                }
            }
        });
    }
    ~SilentServer()
    {
        stop_ = true;
        taker_.join();
        for (const int client : held_)
            ::close(client);
        ::close(fd_);
        fs::remove(path_);
    }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string address() const { return "unix:" + path_.string(); }
    bool connected() const { return connections_ > 0; }

private:
    fs::path path_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<int> held_;  // the taker's alone until it has ended
    std::atomic<std::size_t> connections_{0};
    std::thread taker_;
};

// The sound server is asked for the device while the game plays on: the
// window takes the start press, and an end request ends the game at once.
TEST_F(OnX11, ASilentSoundServerHoldsUpNeitherTheWindowNorTheEnd)
{
    SilentServer server;
    start({"SDL_AUDIODRIVER=pulseaudio", "PULSE_SERVER=" + server.address()});
    // The start button at (252, 296), 56 x 41 on the board, under the menu bar.
    std::istringstream geometry(
        testsupport::commandOutput("xdotool getwindowgeometry --shell " + std::to_string(window)));
    int height = 0;
    for (std::string line; std::getline(geometry, line);)
        if (line.rfind("HEIGHT=", 0) == 0)
            height = std::stoi(line.substr(7));
    const int menuBar = height - 360;
    ASSERT_GT(menuBar, 0);
    testsupport::commandOutput("xdotool mousemove --window " + std::to_string(window) + " 280 " +
                               std::to_string(menuBar + 316) + " click 1");
    // The spin and its sound start: the game asks the server for the device.
    for (auto waited = 0ms; !server.connected() && waited < 60s; waited += 20ms)
        std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(server.connected()) << "the sound was never asked for";
    program->signal(SIGTERM);
    const ChildResult r = program->wait(5s);
    EXPECT_FALSE(r.hung) << "the end request waited for the sound server";
    EXPECT_TRUE(r.exited && r.status == 0) << r.describe();
}

}  // namespace
