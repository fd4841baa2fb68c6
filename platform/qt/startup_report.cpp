/*
 * Times start-up as a list of phases, measured from the moment static initialization ran.
 * markStartupPhase() passes a step to the watchdog and, when the report is switched on, keeps a
 * time and a page-fault count; writeFirstPaintReport() later turns the kept list into one line on
 * stderr. The kernel's start time for the process is worked in as well, so the line also covers
 * what ran before the program's own code.
 */
#include "platform/qt/startup_report.h"

#include "platform/qt/startup_watchdog.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace platform::qt {

namespace {

using StartupClock = std::chrono::steady_clock;
// Zero point of the phase times; the clock is steady, so setting the system's time does not bend
// them.
const StartupClock::time_point loadedAt = StartupClock::now();  // static initialization

bool envIsOne(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && std::string(value) == "1";
}

struct StartupPhase {
    const char* name;
    StartupClock::time_point at;
    long pageFaults;  // minor page faults of the process so far
};

// Nothing locks this list, so phases have to be marked and reported on one thread.
std::vector<StartupPhase>& startupPhases()
{
    static std::vector<StartupPhase> phases;
    return phases;
}

long pageFaultsSoFar()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Milliseconds from the process's start (the kernel's start time, in clock
// ticks since boot) to the point static initialization ran; -1 if unknown.
double processStartToLoadMs()
{
    std::ifstream in("/proc/self/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program's name stands in parentheses and may itself hold spaces or a ')', so fields are
    // counted from the last one.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    // Fields from the state (3rd) on; the start time is the 22nd.
    for (int i = 3; i <= 22 && (fields >> field); ++i) { }
    timespec boot{};
    clock_gettime(CLOCK_BOOTTIME, &boot);
    const double startedMs = std::stod(field) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    const double bootNowMs = double(boot.tv_sec) * 1000.0 + double(boot.tv_nsec) / 1e6;
    const double sinceLoadMs = std::chrono::duration<double, std::milli>(StartupClock::now() - loadedAt).count();
    // With 50000 ms since boot now, 30 ms since loading and a start at 49950 ms, loading came 20
    // ms after the start.
    return bootNowMs - sinceLoadMs - startedMs;
}

}  // namespace

bool reportFirstPaint() { return envIsOne("PICOTAM_REPORT_FIRST_PAINT"); }

bool exitAfterFirstPaint() { return envIsOne("PICOTAM_EXIT_AFTER_FIRST_PAINT"); }

void markStartupPhase(const char* phase, const char* next)
{
    startupStep(phase, next);
    if (reportFirstPaint())
        startupPhases().push_back(StartupPhase{phase, StartupClock::now(), pageFaultsSoFar()});
}

void writeFirstPaintReport()
{
    const auto now = StartupClock::now();
    auto ms = [](StartupClock::time_point t) {
        return std::chrono::duration<double, std::milli>(t - loadedAt).count();
    };
    const double beforeLoad = processStartToLoadMs();
    std::string line = "picotam: first paint " + std::to_string(std::lround(beforeLoad + ms(now))) +
                       " ms after process start; ms since static initialization (" +
                       std::to_string(std::lround(beforeLoad)) + " ms after start):";
    char part[128];
    for (const StartupPhase& phase : startupPhases()) {
        std::snprintf(part, sizeof part, " %s %.1f (%ld faults),", phase.name, ms(phase.at), phase.pageFaults);
        line += part;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in kilobytes: 51200 prints as 50.0 MB.
    std::snprintf(part, sizeof part, " first paint %.1f (%ld faults); peak memory so far %.1f MB", ms(now),
                  usage.ru_minflt, double(usage.ru_maxrss) / 1024.0);
    line += part;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}

}  // namespace platform::qt
