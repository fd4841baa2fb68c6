/*
 * Gives a test its own Xvfb server and reads window facts back through command-line tools. The
 * VirtualDisplay constructor starts the server under a lock shared between processes, tries a
 * connection, and only then points DISPLAY at it; the destructor restores DISPLAY before it ends
 * the server. DISPLAY belongs to the whole process, so xprop and xdotool, run through
 * commandOutput, reach this server while the object lives. mainWindowOf finds the window id that
 * the property and icon readers take.
 */
#include "tests/support/x11.h"

#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Xvfb servers of parallel tests start one at a time: two servers looking
// for a free display number at once can trip over each other's sockets.
class StartLock {
public:
    // Close-on-exec matters here: a server that inherited the descriptor would keep the lock held
    // after the destructor closes it. If the file cannot be opened, the start goes ahead without a
    // lock.
    StartLock() : fd_(::open("/tmp/picotam-tests-xvfb.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (fd_ >= 0)
            ::flock(fd_, LOCK_EX);
    }
    ~StartLock()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    StartLock(const StartLock&) = delete;
    StartLock& operator=(const StartLock&) = delete;

private:
    int fd_;
};

bool takesClients(const std::string& display)
{
    // xcb_connect returns an object even when it fails, so the error is asked for separately and
    // the connection is released either way.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    const bool ok = xcb_connection_has_error(c) == 0;
    xcb_disconnect(c);
    return ok;
}

}  // namespace

VirtualDisplay::VirtualDisplay()
{
    char log[] = "/tmp/picotam-xvfb-XXXXXX";
    const int logFd = ::mkstemp(log);
    if (logFd < 0)
        throw std::runtime_error("no room for the Xvfb log");
    ::close(logFd);
    log_ = log;
    StartLock lock;
    // An empty display_ means no usable server yet. It stays empty when start() reads no number,
    // and is cleared again when the server refuses a client, so both cases lead to another
    // attempt.
    for (int attempt = 0; attempt < 3 && display_.empty(); ++attempt) {
        start();
        if (!display_.empty() && !takesClients(display_)) {
            stop();
            display_.clear();
        }
    }
    if (display_.empty()) {
        // The report quotes the log, so it is made before the log is removed.
        const std::string why = report();
        std::remove(log_.c_str());
        throw std::runtime_error("Xvfb took no clients: " + why);
    }
    if (const char* old = std::getenv("DISPLAY"))
        previous_ = old;
    ::setenv("DISPLAY", display_.c_str(), 1);
}

void VirtualDisplay::start()
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on descriptor 3 survives the exec, while the pipe's original ends are
    // close-on-exec. The number 3 must match the -displayfd argument below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, log_.c_str(), O_WRONLY | O_APPEND, 0);
    std::string args[] = {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"};
    // These pointers lead into args, which must stay in place until the spawn returns.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const OwnProcessGroup group;
    const int rc = posix_spawnp(&pid_, "Xvfb", &actions, group.get(), argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (rc != 0) {
        ::close(fds[0]);
        // Marks that there is no child, so that stop() and report() do not act on a meaningless
        // pid.
        pid_ = -1;
        throw std::runtime_error("cannot start Xvfb (scripts/setup test installs it)");
    }
    // Xvfb writes its display number once it takes clients.
    std::string number;
    // The parent has closed its write end, so a server that dies early gives end of file instead
    // of a full wait. The 20 s limit applies to each byte; the bytes "99" and a newline give
    // ":99".
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (::poll(&p, 1, 20000) > 0 && ::read(fds[0], &c, 1) == 1 && c != '\n')
        number += c;
    ::close(fds[0]);
    if (number.empty())
        stop();
    else
        display_ = ":" + number;
}

// A frozen server still exists but answers nothing until thaw().
void VirtualDisplay::freeze() const { ::kill(pid_, SIGSTOP); }
void VirtualDisplay::thaw() const { ::kill(pid_, SIGCONT); }

void VirtualDisplay::stop()
{
    if (pid_ < 0)
        return;
    thaw();  // a stopped server would not end
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // Makes a second stop() do nothing, as when the destructor follows an earlier stop.
    pid_ = -1;
}

std::string VirtualDisplay::report() const
{
    // With WNOHANG, waitpid returns 0 only while the child has not ended.
    std::string text = display_ + (pid_ >= 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0 ? " runs" : " is gone");
    if (std::FILE* f = std::fopen(log_.c_str(), "r")) {
        // Only the first 2048 bytes of the log are quoted.
        char buffer[2048];
        const std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
        std::fclose(f);
        if (n > 0)
            text += "; Xvfb said: " + std::string(buffer, n);
    }
    return text;
}

VirtualDisplay::~VirtualDisplay()
{
    if (previous_.empty())
        ::unsetenv("DISPLAY");
    else
        ::setenv("DISPLAY", previous_.c_str(), 1);
    stop();
    std::remove(log_.c_str());
}

std::string commandOutput(const std::string& command)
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

std::string windowProperty(unsigned long window, const std::string& name)
{
    const std::string line = commandOutput("xprop -id " + std::to_string(window) + " " + name + " 2>/dev/null");
    // xprop prints a property it finds as name(TYPE) = value; a line without " = " gives an empty
    // result.
    const std::size_t eq = line.find(" = ");
    if (eq == std::string::npos)
        return {};
    std::string value = line.substr(eq + 3);
    while (!value.empty() && value.back() == '\n')
        value.pop_back();
    return value;
}

std::vector<std::pair<int, int>> windowIconSizes(unsigned long window)
{
    // Width, height, then the pixels, for each picture in turn.
    const std::string line =
        commandOutput("xprop -len 100000000 -id " + std::to_string(window) + " -f _NET_WM_ICON 32c _NET_WM_ICON");
    std::vector<long> values;
    std::istringstream in(line.substr(std::min(line.size(), line.find('=') + 1)));
    std::string item;
    while (std::getline(in, item, ','))
        values.push_back(std::stol(item));
    std::vector<std::pair<int, int>> sizes;
    // Steps over the pixels to the next width: a 16 x 16 picture takes 2 + 256 values, so the next
    // one begins at index 258.
    for (std::size_t i = 0; i + 1 < values.size(); i += 2 + std::size_t(values[i] * values[i + 1]))
        sizes.emplace_back(int(values[i]), int(values[i + 1]));
    return sizes;
}

namespace {

// The process has exited (a zombie not yet reaped) or is gone.
bool ended(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    // The state letter follows the process name, which may itself contain parentheses, so the last
    // one is searched for: "7 (a) b) Z" is still read as a zombie.
    const std::size_t paren = line.rfind(')');
    return paren == std::string::npos || line.compare(paren, 3, ") Z") == 0;
}

}  // namespace

// Polls every 50 ms, because the window appears some time after the process starts. Returns 0 when
// the time is up or the process has ended, so a crash at start does not use up the whole wait.
unsigned long mainWindowOf(pid_t pid, int seconds)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < until && !ended(pid)) {
        std::istringstream ids(
            commandOutput("xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null"));
        unsigned long id;
        // One process can have several visible windows; only one whose type is exactly NORMAL
        // counts.
        while (ids >> id)
            if (windowProperty(id, "_NET_WM_WINDOW_TYPE") == "_NET_WM_WINDOW_TYPE_NORMAL")
                return id;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

}  // namespace testsupport
