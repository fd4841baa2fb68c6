#include "platform/qt/startup_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

namespace platform::qt {

namespace {

// A second with this much processor time (every thread's) is a second of
// work. Waiting on a server takes none; the watch itself takes a few
// microseconds.
constexpr long long kBusyUs = 10'000;

std::atomic<bool> armed{false};
std::atomic<unsigned> steps{0};
// Seconds in a row without progress, and what progress was at the last
// look.
std::atomic<unsigned> idleSeconds{0};
std::atomic<unsigned> stepsSeen{0};
std::atomic<long long> cpuSeenUs{0};
std::atomic<long long> bytesSeen{0};
// The bytes the watch itself has read from /proc/self/io.
std::atomic<long long> ownBytes{0};
static_assert(std::atomic<long long>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free);

timer_t timer{};
bool timerMade = false;
struct sigaction previousAlarm;

// The message, made ready at each step: the handler only writes it. Two
// buffers, so that the handler never reads one half written.
char messages[2][320];
std::atomic<int> messageLength[2]{};
std::atomic<int> current{0};

void composeMessage(const char* done, const char* next)
{
    const int other = 1 - current.load();
    const int n = std::snprintf(messages[other], sizeof messages[other],
                                "picotam: start-up made no progress for %u s while %s (the last step done: %s); the "
                                "display or the sound server may not be answering\n",
                                kStartupStallSeconds, next, done);
    messageLength[other] = n < 0 ? 0 : std::min<int>(n, int(sizeof messages[other]) - 1);
    current = other;
}

// Processor time of every thread so far, in microseconds.
long long cpuUs()
{
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0)
        return 0;
    return (long long)(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1'000'000 + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

// Bytes the process has read (files, pipes, sockets; rchar of
// /proc/self/io), less the watch's own reads; -1 if unknown. Only calls that
// are safe in a signal handler.
long long bytesRead()
{
    const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    char text[512];
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    // The count read does not hold this read yet; the next one will.
    const long long own = ownBytes.fetch_add(n);
    text[n] = '\0';
    constexpr char kKey[] = "rchar: ";
    for (const char* p = text; *p != '\0'; ++p) {
        if (p != text && p[-1] != '\n')
            continue;
        const char* k = kKey;
        const char* q = p;
        while (*k != '\0' && *q == *k) {
            ++k;
            ++q;
        }
        if (*k != '\0')
            continue;
        long long value = 0;
        for (; *q >= '0' && *q <= '9'; ++q)
            value = value * 10 + (*q - '0');
        return value - own;
    }
    return -1;
}

// Takes the measures as they are now; true if they grew since the last look.
bool madeProgress()
{
    const unsigned stepsNow = steps;
    const long long cpuNow = cpuUs();
    const long long bytesNow = bytesRead();
    const bool progress =
        stepsNow != stepsSeen || cpuNow - cpuSeenUs >= kBusyUs || (bytesNow >= 0 && bytesNow > bytesSeen);
    stepsSeen = stepsNow;
    cpuSeenUs = cpuNow;
    if (bytesNow >= 0)
        bytesSeen = bytesNow;
    return progress;
}

extern "C" void onSecond(int)
{
    const int saved = errno;
    if (armed) {
        if (madeProgress()) {
            idleSeconds = 0;
        } else if (++idleSeconds >= kStartupStallSeconds) {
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
    composeMessage("none", "opening the display");
    madeProgress();
    struct sigaction action { };
    action.sa_handler = &onSecond;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGALRM, &action, &previousAlarm);
    // To the main thread alone: the other threads' waits are never cut
    // short by it.
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();
    if (::timer_create(CLOCK_MONOTONIC, &event, &timer) != 0) {
        sigaction(SIGALRM, &previousAlarm, nullptr);
        return;
    }
    timerMade = true;
    armed = true;
    itimerspec second{};
    second.it_value.tv_sec = 1;
    second.it_interval.tv_sec = 1;
    ::timer_settime(timer, 0, &second, nullptr);
}

void startupStep(const char* done, const char* next)
{
    if (!armed)
        return;
    composeMessage(done, next);
    ++steps;
}

void disarmStartupWatchdog()
{
    if (!armed)
        return;
    armed = false;
    if (timerMade) {
        ::timer_delete(timer);
        timerMade = false;
    }
    sigaction(SIGALRM, &previousAlarm, nullptr);
}

}  // namespace platform::qt
