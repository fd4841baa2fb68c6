// Start-up of the real program: from process start to the first paint of
// the board, and the peak resident memory, beside the reference program
// (bench/reference.cpp: only the work no first paint can skip). Starts the
// picotam binary with PICOTAM_REPORT_FIRST_PAINT=1 and
// PICOTAM_EXIT_AFTER_FIRST_PAINT=1 and the reference in turn, 15 times each,
// on the platform of its surroundings (offscreen, or xcb under xvfb-run) and
// with the sound driver SDL_AUDIODRIVER names (dummy unless set); the ratios
// are taken pair by pair.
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
    double peakAtPaintMb = 0;  // as the program itself reported it
    std::string line;
    bool ok = false;
};

Start startOnce(const char* binary)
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
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
        execl(binary, binary, static_cast<char*>(nullptr));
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
        const std::size_t mark = all.find("first paint");
        const std::size_t at = mark == std::string::npos ? mark : all.rfind('\n', mark) + 1;
        if (s.seenMs < 0 && mark != std::string::npos && all.find('\n', mark) != std::string::npos) {
            s.seenMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            s.line = all.substr(at, all.find('\n', mark) - at);
            const std::size_t peak = s.line.find("peak memory so far ");
            if (peak != std::string::npos)
                s.peakAtPaintMb = std::atof(s.line.c_str() + peak + std::strlen("peak memory so far "));
            if (s.line.rfind("picotam: first paint ", 0) == 0)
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
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    const std::string label =
        std::string(argc > 1 ? argv[1] : "offscreen") + ", SDL " + (driver != nullptr ? driver : "dummy");
    const bool withPhases = argc > 2 && std::string(argv[2]) == "--phases";
    bench::enterAssets();
    if (label.rfind("offscreen", 0) == 0)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    constexpr int kPairs = 15;
    startOnce(PICOTAM_BINARY);  // warms the file cache
    startOnce(REFERENCE_BINARY);
    std::vector<double> seen, reported, peak, ratios, refSeen, refPeak, extraMb, extraAtPaintMb;
    std::string lastLine, lastReference;
    for (int i = 0; i < kPairs; ++i) {
        // Which of the two goes first alternates, so neither always finds
        // the other's leftovers.
        Start game, reference;
        if (i % 2 == 0) {
            game = startOnce(PICOTAM_BINARY);
            reference = startOnce(REFERENCE_BINARY);
        } else {
            reference = startOnce(REFERENCE_BINARY);
            game = startOnce(PICOTAM_BINARY);
        }
        if (!game.ok || !reference.ok)
            continue;
        seen.push_back(game.seenMs);
        reported.push_back(game.reportedMs);
        peak.push_back(game.peakMb);
        refSeen.push_back(reference.seenMs);
        refPeak.push_back(reference.peakMb);
        ratios.push_back(game.seenMs / reference.seenMs);
        extraMb.push_back(game.peakMb - reference.peakMb);
        extraAtPaintMb.push_back(game.peakAtPaintMb - reference.peakAtPaintMb);
        lastLine = game.line;
        lastReference = reference.line;
    }
    const char* section = "4 start-up";
    if (seen.empty()) {
        bench::row(section, "first paint, " + label, "program or reference did not start", "-", "<= 1.1x", false);
        return 1;
    }
    const bench::Summary t = bench::summarize(seen);
    const bench::Summary r = bench::summarize(reported);
    const bench::Summary ref = bench::summarize(refSeen);
    const bench::Summary ratio = bench::summarize(ratios);
    const bench::Summary m = bench::summarize(peak);
    const bench::Summary refM = bench::summarize(refPeak);
    const bench::Summary extra = bench::summarize(extraMb);
    bench::row(section, "process start to first paint, " + label,
               "median " + bench::fixed(t.median, 0) + " ms, max " + bench::fixed(t.max, 0) + " ms; " +
                   bench::fixed(ratio.median, 2) + "x the reference (median of " + std::to_string(ratio.count) +
                   " pairs)",
               "reference median " + bench::fixed(ref.median, 0) + " ms; the program's own report " +
                   bench::fixed(r.median, 0) + " ms",
               "<= 1.1x", ratio.median <= 1.1);
    // The whole run: the game's ends once the work left for after the first
    // paint (the sound device, the large icons) is done, so this counts it.
    const bench::Summary atPaint = bench::summarize(extraAtPaintMb);
    bench::row(section, "peak resident memory, " + label,
               "median " + bench::fixed(m.median, 1) + " MB, max " + bench::fixed(m.max, 1) + " MB; +" +
                   bench::fixed(extra.median, 1) + " MB over the reference (+" + bench::fixed(atPaint.median, 1) +
                   " MB at the first paint)",
               "reference median " + bench::fixed(refM.median, 1) + " MB", "<= +6 MB", extra.median <= 6);
    // Where the time goes: the phases of the last start (ms since the
    // program's static initialization).
    const std::size_t colon = lastLine.find(':', std::strlen("picotam:"));
    bench::note(section, "phases, " + label, colon == std::string::npos ? lastLine : lastLine.substr(colon + 2));
    const std::size_t refColon = lastReference.find(':', std::strlen("reference:"));
    bench::note(section, "phases of the reference, " + label,
                refColon == std::string::npos ? lastReference : lastReference.substr(refColon + 2));
    bench::note(section, "build measured", PICOTAM_BUILD_FLAGS);
    if (withPhases)
        phases();
    return 0;
}
