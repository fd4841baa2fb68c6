#include "platform/qt/startup_watchdog.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace platform::qt {

namespace {

// An expiry is confirmed a second later before the program ends: a SIGCONT
// that another thread is handling at that moment (the stop is over, and the
// time spent stopped ran the timer down) shows by then.
constexpr unsigned kConfirmSeconds = 1;
// An expiry this soon after a SIGCONT is time spent stopped.
constexpr long long kJustContinuedNs = 2'000'000'000;

std::atomic<bool> armed{false};
std::atomic<bool> suspect{false};
std::atomic<int> continues{0};
std::atomic<int> continuesAtSuspect{0};
std::atomic<long long> lastContinueNs{-kJustContinuedNs};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<long long>::is_always_lock_free);

// The message, made ready at each step: the handler only writes it. Two
// buffers, so that the handler never reads one half written.
char messages[2][256];
std::atomic<int> messageLength[2]{};
std::atomic<int> current{0};

struct sigaction previousAlarm, previousContinue;

long long monotonicNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1'000'000'000 + t.tv_nsec;
}

void composeMessage(const char* step)
{
    const int next = 1 - current.load();
    const int n = std::snprintf(messages[next], sizeof messages[next],
                                "picotam: start-up made no progress for %u s (the last step done: %s); the display "
                                "or the sound server may not be answering\n",
                                kStartupStallSeconds, step);
    messageLength[next] = n < 0 ? 0 : std::min<int>(n, int(sizeof messages[next]) - 1);
    current = next;
}

void rearm()
{
    suspect = false;
    ::alarm(kStartupStallSeconds);
}

extern "C" void onContinue(int)
{
    const int saved = errno;
    ++continues;
    lastContinueNs = monotonicNs();
    if (armed)
        rearm();
    errno = saved;
}

extern "C" void onAlarm(int)
{
    const int saved = errno;
    if (armed) {
        sigset_t pending;
        sigemptyset(&pending);
        sigpending(&pending);
        const bool continued = sigismember(&pending, SIGCONT) == 1 ||
                               monotonicNs() - lastContinueNs < kJustContinuedNs ||
                               (suspect && continues != continuesAtSuspect);
        if (continued) {
            rearm();
        } else if (!suspect) {
            continuesAtSuspect = continues.load();
            suspect = true;
            ::alarm(kConfirmSeconds);
        } else {
            const int which = current;
            [[maybe_unused]] const ssize_t written =
                ::write(STDERR_FILENO, messages[which], size_t(messageLength[which]));
            ::_exit(1);
        }
    }
    errno = saved;
}

}  // namespace

void armStartupWatchdog()
{
    if (armed)
        return;
    composeMessage("none");
    struct sigaction action { };
    action.sa_handler = &onAlarm;
    sigemptyset(&action.sa_mask);
    // A SIGCONT that comes with the expiry waits until the expiry is looked
    // at, which then sees it pending.
    sigaddset(&action.sa_mask, SIGCONT);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &previousAlarm);
    action.sa_handler = &onContinue;
    sigemptyset(&action.sa_mask);
    sigaction(SIGCONT, &action, &previousContinue);
    armed = true;
    rearm();
}

void startupStep(const char* step)
{
    if (!armed)
        return;
    composeMessage(step);
    rearm();
}

void disarmStartupWatchdog()
{
    if (!armed)
        return;
    armed = false;
    ::alarm(0);
    sigaction(SIGALRM, &previousAlarm, nullptr);
    sigaction(SIGCONT, &previousContinue, nullptr);
}

}  // namespace platform::qt
