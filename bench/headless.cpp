// Turns per second of the headless engine on its virtual clock: a random
// player starts the game, strikes at a random moment of the meter and, when a
// mini-game is entered, presses inside its press area until it ends. With
// the recording of presents on and off.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "app/form1.h"
#include "bench/gb_rows.h"
#include "bench/support.h"
#include "platform/headless/headless.h"

namespace {

using picotam::TForm1;
using platform::headless::HeadlessApplication;

class Player {
public:
    Player(HeadlessApplication& app, TForm1& form) : app_(app), form_(form) { }

    // Plays one turn from a spin that has just started: strikes at a random
    // moment of the meter and plays whatever mini-game comes.
    void turn()
    {
        const std::int32_t hits = form_.dat[9];
        const platform::Millis strike = app_.now() + 1000 + pick(300);
        app_.at(strike, [this] { poll(1200); });
        app_.clickAt(strike, *form_.BitBtn2);
        app_.runUntil([&] { return form_.dat[9] != hits; }, platform::kForever);
    }

private:
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    void poll(platform::Millis after)
    {
        app_.at(app_.now() + after, [this] { check(); });
    }

    // While a mini-game owns the board, presses inside its press area.
    void check()
    {
        const int m = form_.mode;
        if (m >= 11 && m <= 16) {
            if (app_.form().enabled())
                press(m - 10);
            poll(500);
        } else if (!form_.Timer1->enabled()) {
            poll(100);  // still landing
        }
    }

    void press(int game)
    {
        int x = 160, y = 120;
        switch (game) {
        case 1:
            x = 160;
            y = 120;
            break;
        case 2:
            x = 60 + 99 * pick(3);
            y = 160;
            break;
        case 3:
            x = 156;
            y = 178;
            break;
        case 4:
            x = 40 + 40 * pick(7);
            y = 324;
            break;
        case 5:
            x = 160;
            y = 88 + 44 * pick(3);
            break;
        case 6:
            x = 160;
            y = 120;
            break;
        }
        app_.pressAt(app_.now(), x, y);
    }

    HeadlessApplication& app_;
    TForm1& form_;
    std::mt19937 rng_{2024};
};

void playTurns(benchmark::State& state, bool recording)
{
    bench::enterAssets();
    HeadlessApplication app;
    app.setRecording(recording);
    auto form = std::make_unique<TForm1>(app);
    form->FormCreate();
    Player player(app, *form);
    app.clickAt(app.now(), *form->BitBtn1);
    app.runUntil(app.now());
    const std::uint64_t events0 = app.dispatched();
    const int presents0 = app.form().presentCount();
    const platform::Millis virtual0 = app.now();
    for (auto _ : state)
        player.turn();
    const double turns = double(state.iterations());
    state.counters["events_per_turn"] = double(app.dispatched() - events0) / turns;
    state.counters["presents_per_turn"] = double(app.form().presentCount() - presents0) / turns;
    state.counters["virtual_s_per_turn"] = double(app.now() - virtual0) / 1000.0 / turns;
}

// The flicker of one turn alone: 50 ticks of six 160 x 40 blits, the
// drawing the game does in every spin (without the present).
void BM_flicker_drawing_per_turn(benchmark::State& state)
{
    bench::enterAssets();
    HeadlessApplication app;
    TForm1 form(app);
    form.FormCreate();
    std::mt19937 rng(7);
    for (auto _ : state) {
        for (int tick = 0; tick < 50; ++tick)
            for (int i = 1; i <= 6; ++i) {
                const int f = int(rng() % 7);
                platform::blit(form.screen, platform::Rect{27, 40 * i + 14, 187, 40 * i + 54}, form.borg00,
                               platform::Rect{0, 40 * f + 40, 160, 40 * f + 80});
            }
        benchmark::ClobberMemory();
    }
}

void BM_turns_recording_off(benchmark::State& s) { playTurns(s, false); }
void BM_turns_recording_on(benchmark::State& s) { playTurns(s, true); }

BENCHMARK(BM_turns_recording_off)->MinTime(1.0);
BENCHMARK(BM_turns_recording_on)->MinTime(1.0);
BENCHMARK(BM_flicker_drawing_per_turn);

}  // namespace

int main(int argc, char** argv)
{
    bench::KeepingReporter reporter;
    bench::runAll(argc, argv, reporter, 3);

    // The machine is shared: turns per second of processor time (this
    // thread's) is the figure; per wall second stands beside it.
    auto perTurn = [&](const std::string& name, bool cpu) {
        std::vector<double> per;
        for (const auto& run : reporter.kept[name])
            per.push_back((cpu ? run.cpu_accumulated_time : run.real_accumulated_time) / double(run.iterations));
        return bench::summarize(per);
    };
    auto counters = [&](const std::string& name) {
        const auto& runs = reporter.kept[name];
        if (runs.empty())
            return std::string();
        auto counter = [&](const char* key) {
            auto it = runs.back().counters.find(key);
            return it == runs.back().counters.end() ? 0.0 : double(it->second.value);
        };
        return "; per turn " + bench::fixed(counter("events_per_turn"), 0) + " events, " +
               bench::fixed(counter("presents_per_turn"), 0) + " presents, " +
               bench::fixed(counter("virtual_s_per_turn"), 2) + " virtual s";
    };
    auto rate = [&](const std::string& name) {
        const bench::Summary cpu = perTurn(name, true);
        const bench::Summary wall = perTurn(name, false);
        return std::make_pair(1.0 / cpu.median,
                              bench::fixed(1.0 / cpu.median, 0) + " turns per CPU s (" +
                                  bench::fixed(1.0 / cpu.max, 0) + ".." + bench::fixed(1.0 / cpu.min, 0) + "), " +
                                  bench::fixed(1.0 / wall.median, 0) + " per wall s" + counters(name));
    };
    const auto off = rate("BM_turns_recording_off");
    const auto on = rate("BM_turns_recording_on");
    const bench::Summary flicker = perTurn("BM_flicker_drawing_per_turn", true);
    const bench::Summary turnCpu = perTurn("BM_turns_recording_off", true);
    const char* section = "5 headless engine";
    bench::row(section, "random player, recording off", off.second,
               "recording on " + bench::fixed(on.first, 0) + " turns per CPU s", ">= 5000 turns/s", off.first >= 5000);
    bench::note(section, "random player, recording on", on.second);
    bench::note(section, "flicker drawing alone, 50 x 6 blits of 160x40",
                bench::fixed(flicker.median * 1e6, 1) +
                    " us CPU per turn = " + bench::percent(flicker.median / turnCpu.median, 0) + " of a turn (" +
                    bench::fixed(turnCpu.median * 1e6, 1) + " us)");
    return 0;
}
