// Start-up of the real program: from process start to the first paint of
// the board, and the peak resident memory. Starts the picotam binary a few
// times with PICOTAM_REPORT_FIRST_PAINT=1 and PICOTAM_EXIT_AFTER_FIRST_PAINT=1
// on the platform of its surroundings (offscreen, or xcb under xvfb-run).
// With --phases it also times, in this process, the loading of the pictures
// and of the sounds (the part of start-up between the splash and the board).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/form1.h"
#include "app/picture_files.h"
#include "bench/support.h"
#include "platform/headless/headless.h"

namespace {

struct Start {
    double seenMs = -1;      // fork to the report line, measured here
    double reportedMs = -1;  // what the program reported
    double peakMb = 0;
    std::string line;
    bool ok = false;
};

Start startOnce()
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return {};
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[0]);
        close(pipeFds[1]);
        setenv("PICOTAM_REPORT_FIRST_PAINT", "1", 1);
        setenv("PICOTAM_EXIT_AFTER_FIRST_PAINT", "1", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        execl(PICOTAM_BINARY, "picotam", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    Start s;
    std::string all;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        all.append(buffer, std::size_t(n));
        const std::size_t at = all.find("picotam: first paint ");
        if (s.seenMs < 0 && at != std::string::npos && all.find('\n', at) != std::string::npos) {
            s.seenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            s.line = all.substr(at, all.find('\n', at) - at);
            s.reportedMs = std::atof(s.line.c_str() + std::strlen("picotam: first paint "));
        }
    }
    close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    s.peakMb = double(usage.ru_maxrss) / 1024.0;
    s.ok = s.seenMs >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!s.ok)
        std::fprintf(stderr, "start-up run failed (status %d): %s\n", status, all.c_str());
    return s;
}

// Milliseconds per call of fn, the median of a few calls.
template <class Fn> double medianMs(Fn fn, int runs = 7)
{
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const double t0 = bench::wallSeconds();
        fn();
        ms.push_back((bench::wallSeconds() - t0) * 1000);
    }
    return bench::summarize(ms).median;
}

void phases()
{
    const char* section = "4 start-up";
    bench::enterAssets();
    platform::headless::HeadlessApplication app;
    picotam::TForm1 form(app);
    // The first decode of a small picture loads the decoder; then start-up
    // as the program does it once, on fresh memory; then again.
    const double decoder = medianMs(
        [&] {
            platform::Surface s;
            s.loadFromFile("wk.bmp");
        },
        1);
    const double first = medianMs([&] { form.FormCreate(); }, 1);
    const double total = medianMs([&] { form.FormCreate(); });
    const double pictures = medianMs([&] {
        for (const char* name : picotam::kPictureNames) {
            platform::Surface s;
            s.loadFromFile(name);
        }
        platform::Surface again;  // start-up reads borg0.bmp twice
        again.loadFromFile("borg0.bmp");
    });
    const double sounds = medianMs([&] { form.lwf(); });
    bench::note(section, "FormCreate on the headless backend (in process)",
                "first decode (wk.bmp) " + bench::fixed(decoder, 1) + " ms, then FormCreate first " +
                    bench::fixed(first, 1) + " ms, again " + bench::fixed(total, 2) + " ms: pictures " +
                    bench::fixed(pictures, 2) + " ms, sounds (lwf) " + bench::fixed(sounds, 2) + " ms");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string label = argc > 1 ? argv[1] : "offscreen";
    const bool withPhases = argc > 2 && std::string(argv[2]) == "--phases";
    bench::enterAssets();
    if (label == "offscreen")
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    constexpr int kRuns = 7;
    startOnce();  // warms the file cache
    std::vector<double> seen, reported, peak;
    std::string lastLine;
    for (int i = 0; i < kRuns; ++i) {
        const Start s = startOnce();
        if (!s.ok)
            continue;
        seen.push_back(s.seenMs);
        reported.push_back(s.reportedMs);
        peak.push_back(s.peakMb);
        lastLine = s.line;
    }
    const char* section = "4 start-up";
    if (seen.empty()) {
        bench::row(section, "first paint, " + label, "program did not start", "-", "< 300 ms", false);
        return 1;
    }
    const bench::Summary t = bench::summarize(seen);
    const bench::Summary r = bench::summarize(reported);
    const bench::Summary m = bench::summarize(peak);
    bench::row(section, "process start to first paint, " + label,
               "median " + bench::fixed(t.median, 0) + " ms, max " + bench::fixed(t.max, 0) +
                   " ms (n=" + std::to_string(t.count) + ")",
               "program's own report " + bench::fixed(r.median, 0) + " ms", "< 300 ms", t.max < 300);
    bench::row(section, "peak resident memory, " + label,
               "median " + bench::fixed(m.median, 1) + " MB, max " + bench::fixed(m.max, 1) + " MB", "-", "< 80 MB",
               m.max < 80);
    // Where the time goes: the phases of the last start (ms since the
    // program's static initialization).
    const std::size_t colon = lastLine.find(':', std::strlen("picotam:"));
    bench::note(section, "phases, " + label, colon == std::string::npos ? lastLine : lastLine.substr(colon + 2));
    if (withPhases)
        phases();
    return 0;
}
