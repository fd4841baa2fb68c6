/*
 * Runs a program with posix_spawn, collects its standard error through a pipe and records how it
 * ended, how long it took and its peak memory. The LiveChild constructor builds environment,
 * arguments and descriptors and starts the process; poll() then empties the pipe and reaps the
 * child once it has ended. wait() and runChildren() repeat poll() until that happens and kill a
 * child that outstays its limit. Everything learned gathers in result_, which is complete only
 * after poll() has returned true.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

// Inherited entries that set will replace are dropped before set is appended, so a name does not
// appear twice: A=1 inherited and A=2 in set leave only A=2.
std::vector<std::string> environmentFor(const ChildOptions& options)
{
    // The "=" belongs to the prefix, so the name HOME does not match an entry HOMEPAGE=x.
    auto named = [](const std::string& entry, const std::string& name) { return entry.rfind(name + "=", 0) == 0; };
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        for (const std::string& name : options.unset)
            dropped = dropped || named(entry, name);
        for (const std::string& setting : options.set)
            dropped = dropped || named(entry, setting.substr(0, setting.find('=')));
        dropped = dropped || (options.clearGameSettings && entry.rfind("PICOTAM_", 0) == 0);
        if (!dropped)
            env.push_back(entry);
    }
    env.insert(env.end(), options.set.begin(), options.set.end());
    return env;
}

}  // namespace

std::string ChildResult::describe() const
{
    std::ostringstream s;
    s << (hung ? "hung; " : "") << (exited ? "exit " + std::to_string(status) : "signal " + std::to_string(signal))
      << " after " << took.count() << " ms, peak " << peakKb / 1024 << " MB; stderr: [" << err << "]";
    return s.str();
}

LiveChild::LiveChild(const std::string& program, const ChildOptions& options)
    : started_(std::chrono::steady_clock::now())
{
    std::vector<std::string> env = environmentFor(options);
    std::vector<char*> envp;
    // envp and argv hold pointers into the strings of env and args, so neither vector may change
    // between here and the spawn. Both arrays must end in a null pointer.
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> args{program};
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps both ends out of other children. A copied read end would make a
    // closedStderr pipe look as if somebody still read it. The dup2 onto descriptor 2 clears the
    // flag for the child's own copy.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The change of folder happens in the child, so the test's own current directory stays as it
    // is.
    if (!options.cwd.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    if (options.closedStderr) {
        ::close(fds[0]);  // nobody reads: a write gets EPIPE, or SIGPIPE
        fds[0] = -1;
    }
    const OwnProcessGroup group;
    const int rc = posix_spawn(&pid_, program.c_str(), &actions, group.get(), argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    // posix_spawn returns its error number rather than setting errno. The destructor does not run
    // when a constructor throws, so the read end has to be closed here.
    if (rc != 0) {
        if (fds[0] >= 0)
            ::close(fds[0]);
        throw std::runtime_error("cannot start " + program);
    }
    errFd_ = fds[0];
    // Without O_NONBLOCK, drain() would block on an empty pipe for as long as the child lives, and
    // no time limit could take effect.
    if (errFd_ >= 0)
        ::fcntl(errFd_, F_SETFL, O_NONBLOCK);
}

// Gives the child five seconds to act on SIGTERM, then sends SIGKILL, which cannot be caught. The
// waitpid calls also reap it, so no zombie is left behind.
LiveChild::~LiveChild()
{
    if (!ended_) {
        ::kill(pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (errFd_ >= 0)
        ::close(errFd_);
}

void LiveChild::signal(int sig) const { ::kill(pid_, sig); }

std::chrono::milliseconds LiveChild::running() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started_);
}

// Stops at end of file (0) or when the pipe is empty for now (-1). It has to be called regularly,
// because a child that fills the pipe blocks in its write.
void LiveChild::drain()
{
    if (errFd_ < 0)
        return;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(errFd_, buffer, sizeof buffer)) > 0)
        result_.err.append(buffer, std::size_t(n));
}

// Once the child is reaped its pid may be reused, so ended_ keeps later calls from waiting for it
// again.
bool LiveChild::poll()
{
    if (ended_)
        return true;
    drain();
    int raw = 0;
    rusage usage{};
    if (::wait4(pid_, &raw, WNOHANG, &usage) != pid_)
        return false;
    ended_ = true;
    // Picks up what the child wrote between the first drain and its end.
    drain();
    // Measured when the end is noticed, so it includes the delay since the last poll.
    result_.took = running();
    result_.exited = WIFEXITED(raw);
    result_.status = result_.exited ? WEXITSTATUS(raw) : -1;
    result_.signal = WIFSIGNALED(raw) ? WTERMSIG(raw) : 0;
    result_.peakKb = usage.ru_maxrss;
    return true;
}

// Only marks and kills; a later poll() still has to reap the child. Its result then normally shows
// hung together with signal 9.
void LiveChild::killHung()
{
    result_.hung = true;
    ::kill(pid_, SIGKILL);
}

std::chrono::milliseconds stretched(std::chrono::milliseconds limit)
{
    const char* text = std::getenv("PICOTAM_TEST_TIME_SCALE");
    const double scale = text != nullptr ? std::atof(text) : 1.0;
    // A factor of 1 or less, or text that atof reads as 0, leaves the limit alone: 30000 ms
    // becomes 45000 with 1.5 and stays 30000 with 0.5.
    return scale > 1.0 ? std::chrono::milliseconds(std::llround(double(limit.count()) * scale)) : limit;
}

ChildResult LiveChild::wait(std::chrono::milliseconds limit)
{
    const auto until = std::chrono::steady_clock::now() + stretched(limit);
    while (!poll()) {
        // The hung flag makes this happen once; the loop then goes on until the killed child is
        // reaped.
        if (std::chrono::steady_clock::now() > until && !result_.hung)
            killHung();
        // Wakes early when output arrives, otherwise after 10 ms. With no pipe to watch, the count
        // of 0 turns this into a plain pause.
        pollfd p{errFd_, POLLIN, 0};
        ::poll(&p, errFd_ >= 0 ? 1 : 0, 10);
    }
    return result_;
}

// The mask is hexadecimal with signal n at bit n - 1, so SIGTERM (15) is bit 14, or 4000. A
// process whose status file cannot be read counts as having no handler.
bool catches(pid_t pid, int sig)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (sig - 1)) & 1u;
    return false;
}

ChildResult runChild(const std::string& program, const ChildOptions& options)
{
    LiveChild child(program, options);
    return child.wait(options.limit);
}

// Results come in the order of options. One loop serves all the children, so each pipe is emptied
// every round and a slow child does not stall the others.
std::vector<ChildResult> runChildren(const std::string& program, const std::vector<ChildOptions>& options)
{
    std::vector<std::unique_ptr<LiveChild>> children;
    for (const ChildOptions& o : options)
        children.push_back(std::make_unique<LiveChild>(program, o));
    std::vector<ChildResult> results(options.size());
    std::vector<bool> signalled(options.size(), false);
    for (bool anyLeft = true; anyLeft;) {
        anyLeft = false;
        for (std::size_t i = 0; i < children.size(); ++i) {
            LiveChild& child = *children[i];
            const ChildOptions& o = options[i];
            if (child.poll())
                continue;
            anyLeft = true;
            // poll() has just returned false, so the pid has not been reaped and still belongs to
            // this child.
            if (o.signal != 0 && !signalled[i] && child.running() >= o.signalAfter && catches(child.pid(), o.signal)) {
                signalled[i] = true;
                child.signal(o.signal);
            }
            if (child.running() >= stretched(o.limit) && !child.result().hung)
                child.killHung();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    for (std::size_t i = 0; i < children.size(); ++i) {
        results[i] = children[i]->result();
        results[i].signalled = signalled[i];
    }
    return results;
}

// Each kept line gets a newline, so text that lacked a final one comes back with it.
std::string withoutXdgWarning(const std::string& text)
{
    std::istringstream in(text);
    std::string line, kept;
    while (std::getline(in, line))
        if (line.find("XDG_RUNTIME_DIR") == std::string::npos)
            kept += line + "\n";
    return kept;
}

}  // namespace testsupport
