// Drawing per call: a blit of each size the game uses, a tile draw, the score
// display, a flicker frame and a present of the whole board on the real
// backend (Qt's offscreen platform). The naive frame (the whole board drawn
// and presented) stands beside the flicker frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "app/form1.h"
#include "bench/gb_rows.h"
#include "bench/support.h"
#include "platform/qt/qt_application.h"

namespace {

using platform::Rect;
using platform::Surface;

// Benchmark functions receive nothing but their State, so the program under test reaches them
// through these two pointers. main sets both before the benchmarks run; game merely borrows the
// form that main owns.
platform::qt::QtApplication* app = nullptr;
picotam::TForm1* game = nullptr;

void blitOf(benchmark::State& state, int w, int h)
{
    // Both surfaces are at least as large as the biggest size asked for, 320 x 360, so no blit is
    // cut short and the full w x h pixels are timed. They are built outside the loop, which keeps
    // their allocation out of the figure.
    Surface src(640, 720, platform::rgb(1, 2, 3));
    Surface dst(320, 360);
    const Rect from{0, 0, w, h};
    const Rect to{0, 0, w, h};
    for (auto _ : state) {
        platform::blit(dst, to, src, from);
        // Letting the row pointer escape and then clobbering memory makes the compiler treat the
        // copied pixels as read; otherwise it could drop the copy as unused work.
        benchmark::DoNotOptimize(dst.row(0));
        benchmark::ClobberMemory();
    }
}

void BM_blit_face_160x40(benchmark::State& s) { blitOf(s, 160, 40); }
void BM_blit_tile_40x40(benchmark::State& s) { blitOf(s, 40, 40); }
void BM_blit_glyph_12x20(benchmark::State& s) { blitOf(s, 12, 20); }
void BM_blit_stage_320x360(benchmark::State& s) { blitOf(s, 320, 360); }
void BM_blit_reel_280x80(benchmark::State& s) { blitOf(s, 280, 80); }
void BM_blit_hand_80x80(benchmark::State& s) { blitOf(s, 80, 80); }
void BM_blit_card_80x120(benchmark::State& s) { blitOf(s, 80, 120); }

void BM_tile_draw(benchmark::State& state)
{
    for (auto _ : state) {
        game->ImageList1.draw(game->screen, 140, 304, 72);
        benchmark::ClobberMemory();
    }
}

void BM_ptset(benchmark::State& state)
{
    // The value passed on changes with each call, running from 0 to 999 and then starting over.
    int v = 0;
    for (auto _ : state)
        game->ptset(v++ % 1000);
}

void BM_flicker_frame(benchmark::State& state)
{
    for (auto _ : state)
        game->Timer2Timer();
}

void BM_present_whole_board(benchmark::State& state)
{
    for (auto _ : state)
        game->present();
}

void BM_naive_frame(benchmark::State& state)
{
    for (auto _ : state) {
        platform::drawWhole(game->screen, 0, 0, game->borg0);
        // Six strips of 160 x 40: i = 1 copies source rows 80 to 120 onto screen rows 54 to 94,
        // and i = 6 copies 280 to 320 onto 254 to 294.
        for (int i = 1; i <= 6; ++i)
            platform::blit(game->screen, Rect{27, 40 * i + 14, 187, 40 * i + 54}, game->borg00,
                           Rect{0, 40 * i + 40, 160, 40 * i + 80});
        game->present();
    }
}

// These lines register the functions during static initialization; none runs until runAll, when
// app and game are already set.
BENCHMARK(BM_blit_face_160x40);
BENCHMARK(BM_blit_tile_40x40);
BENCHMARK(BM_blit_glyph_12x20);
BENCHMARK(BM_blit_stage_320x360);
BENCHMARK(BM_blit_reel_280x80);
BENCHMARK(BM_blit_hand_80x80);
BENCHMARK(BM_blit_card_80x120);
BENCHMARK(BM_tile_draw);
BENCHMARK(BM_ptset);
BENCHMARK(BM_flicker_frame);
BENCHMARK(BM_present_whole_board);
BENCHMARK(BM_naive_frame);

// Takes seconds. Values under one microsecond get a third decimal: 2.5e-7 becomes 0.250 us, 2.5e-5
// becomes 25.00 us.
std::string micros(double seconds) { return bench::fixed(seconds * 1e6, seconds < 1e-6 ? 3 : 2) + " us"; }

}  // namespace

int main(int argc, char** argv)
{
    // Has to come before the QtApplication is built, because Qt chooses its platform plugin then.
    // The final 1 overrides whatever the caller's environment holds.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
    bench::enterAssets();
    // With a count of one, Qt sees just the program name; the benchmark flags remain in argv for
    // runAll.
    int qtArgc = 1;
    app = new platform::qt::QtApplication(qtArgc, argv);
    auto form = std::make_unique<picotam::TForm1>(*app);
    game = form.get();
    game->FormCreate();
    app->qtForm().showWindow();
    game->delay(200);

    bench::KeepingReporter reporter;
    bench::runAll(argc, argv, reporter, 5);

    // Median per call over the repetitions: this thread's processor time
    // (the machine is shared), with its spread and the wall-clock median.
    auto figure = [&](const std::string& name, double* median = nullptr) {
        std::vector<double> cpu, wall;
        for (const auto& run : reporter.kept[name]) {
            // The accumulated time covers all iterations of a repetition, so 0.5 s over 1,000,000
            // iterations is 0.5 us per call.
            cpu.push_back(run.cpu_accumulated_time / double(run.iterations));
            wall.push_back(bench::secondsPerIteration(run));
        }
        const bench::Summary s = bench::summarize(cpu);
        if (median)
            *median = s.median;
        return micros(s.median) + " CPU (" + micros(s.min) + ".." + micros(s.max) + "), wall " +
               micros(bench::summarize(wall).median);
    };
    const char* section = "3 drawing, per call";
    // These names must match the registered functions, since they are the keys of kept; substr(3)
    // then drops the BM_ prefix for the printed label.
    for (const char* name :
         {"BM_blit_face_160x40", "BM_blit_tile_40x40", "BM_blit_glyph_12x20", "BM_blit_stage_320x360",
          "BM_blit_reel_280x80", "BM_blit_hand_80x80", "BM_blit_card_80x120", "BM_tile_draw"})
        bench::note(section, std::string(name).substr(3), figure(name));
    bench::note(section, "ptset (6 digits + present, real backend)", figure("BM_ptset"));
    bench::note(section, "present of the whole board (real backend)", figure("BM_present_whole_board"));
    double naive = 0;
    const std::string naiveText = figure("BM_naive_frame", &naive);
    double flicker = 0;
    const std::string flickerText = figure("BM_flicker_frame", &flicker);
    // The limit is tested on the unrounded median in CPU seconds, so 0.0004 passes as 400.00 us;
    // the naive frame is there for comparison and has no limit.
    bench::row(section, "flicker frame, Timer2Timer (6 blits + present)", flickerText,
               "whole board redrawn + present " + micros(naive), "< 1 ms", flicker < 1e-3);

    // The form was built on a reference to the application, so it is destroyed first.
    form.reset();
    delete app;
    return 0;
}
