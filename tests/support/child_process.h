// The real program (or any program) as a child process, for tests of how it
// behaves in surroundings a test sets up: its environment, folder, standard
// error and a time limit.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ChildOptions {
    std::vector<std::string> args;           // after the program's own name
    std::filesystem::path cwd;               // empty: the test's own
    std::vector<std::string> set;            // "NAME=value", over the test's environment
    std::vector<std::string> unset;          // names taken out of it
    bool closedStderr = false;               // standard error a pipe nobody reads any more
    std::chrono::milliseconds limit{30000};  // then the child is killed and counts as hung
};

struct ChildResult {
    bool hung = false;
    bool exited = false;
    int status = -1;  // exit status when exited
    int signal = 0;   // the signal that ended it otherwise
    std::string err;  // standard error (empty with closedStderr)
    long peakKb = 0;  // peak resident memory
    std::chrono::milliseconds took{0};

    std::string describe() const;
};

ChildResult runChild(const std::string& program, const ChildOptions& options);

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

private:
    pid_t pid_ = -1;
    int errFd_ = -1;
    bool ended_ = false;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace testsupport
