// The real program (or any program) as a child process, for tests of how it
// behaves in surroundings a test sets up: its environment, folder, standard
// error and a time limit.
#pragma once

#include <spawn.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// Spawn attributes that start a child in a process group of its own. Tests
// stop children (SIGSTOP); in the test's own group, which may have no
// parent in its session (ctest may start a test in a session of its own),
// the exit of any other member makes the kernel send the whole group SIGHUP
// and SIGCONT, which ends or wakes what the test stopped.
class OwnProcessGroup {
public:
    OwnProcessGroup()
    {
        posix_spawnattr_init(&attributes_);
        posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes_, 0);
    }
    ~OwnProcessGroup() { posix_spawnattr_destroy(&attributes_); }
    OwnProcessGroup(const OwnProcessGroup&) = delete;
    OwnProcessGroup& operator=(const OwnProcessGroup&) = delete;
    const posix_spawnattr_t* get() const { return &attributes_; }

private:
    posix_spawnattr_t attributes_;
};

struct ChildOptions {
    std::vector<std::string> args;           // after the program's own name
    std::filesystem::path cwd;               // empty: the test's own
    std::vector<std::string> set;            // "NAME=value", over the test's environment
    std::vector<std::string> unset;          // names taken out of it
    bool closedStderr = false;               // standard error a pipe nobody reads any more
    bool clearGameSettings = false;          // no PICOTAM_* of the test's environment (those in set go)
    std::chrono::milliseconds limit{30000};  // then the child is killed and counts as hung
    // Sent once, signalAfter after the start, as soon as the child has a
    // handler for it: before that no program could answer it (the loader and
    // Qt's start-up take a while on a busy machine). runChildren only.
    int signal = 0;
    std::chrono::milliseconds signalAfter{0};
};

struct ChildResult {
    bool hung = false;
    bool exited = false;
    int status = -1;  // exit status when exited
    int signal = 0;   // the signal that ended it otherwise
    std::string err;  // standard error (empty with closedStderr)
    long peakKb = 0;  // peak resident memory
    std::chrono::milliseconds took{0};
    bool signalled = false;  // the options' signal reached the child alive

    std::string describe() const;
};

// A hang detector's time limit, stretched by the factor the test run sets in
// PICOTAM_TEST_TIME_SCALE (a loaded machine runs everything slower; 1
// without it). Every child's limit and wait goes through it.
std::chrono::milliseconds stretched(std::chrono::milliseconds limit);

// Whether the process has a handler for sig (its SigCgt mask in /proc).
bool catches(pid_t pid, int sig);

ChildResult runChild(const std::string& program, const ChildOptions& options);
// Starts every child at once and waits for them all, each within its limit.
std::vector<ChildResult> runChildren(const std::string& program, const std::vector<ChildOptions>& options);

// What the real program writes on standard error when start-up fails: the
// real reason ("seg.bmp: Too many open files"), then the game's own words
// as the error box shows them.
inline std::string startUpError(const std::string& reason, const std::string& message)
{
    return "picotam: " + reason + "\n" + message + ".\n";
}

// text without the lines of Qt's warning that XDG_RUNTIME_DIR is not set,
// which says nothing about the program.
std::string withoutXdgWarning(const std::string& text);

// A child that runs while the test goes on; killed (SIGTERM, then SIGKILL)
// at the end unless it has ended.
class LiveChild {
public:
    LiveChild(const std::string& program, const ChildOptions& options);
    ~LiveChild();
    LiveChild(const LiveChild&) = delete;
    LiveChild& operator=(const LiveChild&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int sig) const;
    // Waits up to `limit` for the child to end.
    ChildResult wait(std::chrono::milliseconds limit);
    // Takes what the child wrote and, once it has ended, its end; true then.
    bool poll();
    // Kills the child, which then counts as hung.
    void killHung();
    const ChildResult& result() const { return result_; }
    std::chrono::milliseconds running() const;

private:
    void drain();

    pid_t pid_ = -1;
    int errFd_ = -1;
    bool ended_ = false;
    std::chrono::steady_clock::time_point started_;
    ChildResult result_;
};

}  // namespace testsupport
