// Processor time while the game waits, and the rhythm of its timers, on the
// real backend (Qt's offscreen platform, SDL's dummy audio). Each wait stands
// beside a busy pump, the naive way (processEvents() until the clock passes
// the deadline), measured in the same run.
#include <QTimer>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "app/form1.h"
#include "bench/support.h"
#include "platform/qt/qt_application.h"

namespace {

using bench::cpuSeconds;
using bench::wallSeconds;
using picotam::TForm1;

// Both targets are fractions of one core: over a 2 s wait 0.0005 allows 1 ms of processor time,
// and 0.03 allows 60 ms.
constexpr double kIdleTarget = 0.0005;
constexpr double kMeterTarget = 0.03;

// Processor seconds per wall second while fn runs.
double cpuShare(const std::function<void()>& fn)
{
    // The processor clock covers the whole process, so work on the audio thread counts too, and
    // the share can pass 1 when several threads are busy.
    const double cpu0 = cpuSeconds();
    const double wall0 = wallSeconds();
    fn();
    return (cpuSeconds() - cpu0) / (wallSeconds() - wall0);
}

// The loop never blocks: with no event pending it goes straight back to the clock, which is what
// makes it the expensive case to compare with.
void busyPump(platform::Application& app, platform::Millis ms)
{
    const platform::Millis deadline = app.now() + ms;
    while (app.now() <= deadline)
        app.processEvents();
}

// Times the start of every tick of timer t (steady clock, ms).
class TickLog {
public:
    // inner_ takes the timer's handler before the body replaces it, so the wrapper can still run
    // the real work. The wrapper holds this, so the log must stay at one address and the timer
    // must outlive it.
    explicit TickLog(platform::Timer& t) : timer_(t), inner_(t.onTimer)
    {
        timer_.onTimer = [this] {
            using namespace std::chrono;
            // Stamped before the handler runs, so the time the handler takes is not added to its
            // own tick.
            starts.push_back(duration<double, std::milli>(steady_clock::now().time_since_epoch()).count());
            inner_();
        };
    }
    // Puts the real handler back; otherwise the timer would go on calling into a destroyed log.
    ~TickLog() { timer_.onTimer = inner_; }
    TickLog(const TickLog&) = delete;
    TickLog& operator=(const TickLog&) = delete;

    // Gaps between neighbouring ticks, skipping the first `from` ticks: starts at 0, 20 and 41 ms
    // give 20 and 21. Fewer than two ticks give an empty list, as i starts past the end.
    std::vector<double> intervals(std::size_t from = 0) const
    {
        std::vector<double> out;
        for (std::size_t i = from + 1; i < starts.size(); ++i)
            out.push_back(starts[i] - starts[i - 1]);
        return out;
    }
    std::vector<double> starts;

private:
    platform::Timer& timer_;
    std::function<void()> inner_;
};

void rhythmRow(const std::string& what, double nominal, const std::vector<double>& intervals)
{
    const bench::Summary s = bench::summarize(intervals);
    // For a nominal 50 ms the mean must lie in 49..51 and p99 in 45..55. A timer that never ticked
    // yields a mean of 0 and so misses the target.
    const bool met = std::abs(s.mean - nominal) <= 0.02 * nominal && std::abs(s.p99 - nominal) <= 5.0;
    bench::row("2 timer rhythm", what,
               "mean " + bench::fixed(s.mean, 2) + " / median " + bench::fixed(s.median, 2) + " / p99 " +
                   bench::fixed(s.p99, 2) + " / max " + bench::fixed(s.max, 1) + " ms (n=" + std::to_string(s.count) +
                   ")",
               "nominal " + bench::fixed(nominal, 0) + " ms", "mean +-2%, p99 +-5 ms", met);
}

double steadyMs()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    // The environment must be set before QtApplication is built, since Qt picks its platform
    // plugin while the application object is constructed. The final 1 overwrites values inherited
    // from the shell.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("PICOTAM_NO_ERROR_BOX", "1", 1);
    bench::enterAssets();

    platform::qt::QtApplication app(argc, argv);
    app.setTitle("ピコタム");
    TForm1 form(app);
    form.FormCreate();
    app.qtForm().showWindow();
    form.delay(300);  // settles: the window is shown and painted

    // --- 1. processor time while waiting -------------------------------------
    const char* waiting = "1 CPU while waiting";
    const double busy = cpuShare([&] { busyPump(app, 2000); });
    bench::note(waiting, "busy pump, 2 s (the naive wait)", bench::percent(busy) + " of a core");

    // Just after start-up the sound device is open, its audio thread feeding
    // silence; on a quiet stage it closes after a few seconds.
    const double openShare = cpuShare([&] { form.delay(2000); });
    bench::note(waiting, "delay(2000), sound device still open", bench::percent(openShare, 2) + " of a core");
    const double quietFrom = wallSeconds();
    // Polls in 100 ms waits until the sound device closes, giving up after 15 s. The row below
    // also demands a closed device, so giving up with it still open is reported as a miss.
    while (app.sdlSound().deviceOpen() && wallSeconds() - quietFrom < 15)
        form.delay(100);
    const double delayShare = cpuShare([&] { form.delay(2000); });
    bench::row(waiting, "delay(2000), sound device closed for silence", bench::percent(delayShare, 3) + " of a core",
               "busy pump " + bench::percent(busy), "<= 0.05%",
               delayShare <= kIdleTarget && !app.sdlSound().deviceOpen());

    const double modeShare = cpuShare([&] {
        // The timer restores the old mode after 2 s, and that change is what the wait is for. The
        // timer's lambda refers to this local, so the wait has to last until the timer has fired.
        const std::int32_t before = form.mode;
        form.mode = 99;
        QTimer::singleShot(2000, Qt::PreciseTimer, [&] { form.mode = before; });
        form.waitWhileMode(99);
    });
    bench::row(waiting, "waitWhileMode, set after 2 s", bench::percent(modeShare, 3) + " of a core",
               "busy pump " + bench::percent(busy), "<= 0.05%", modeShare <= kIdleTarget);

    // A turn: the spin (Timer1, Timer2), then the meter (Timer3) runs.
    form.BitBtn1Click();
    // Timer1's tick ends the spin and switches Timer3 on. The loop sleeps between events instead
    // of polling, and also leaves if the application is told to terminate.
    while (!form.Timer3->enabled() && !app.terminated())
        app.waitForEvents(platform::kForever);
    const double meterShare = cpuShare([&] { form.delay(2000); });
    // Timer3 is still enabled here, so the busy figure includes the same meter drawing as the one
    // before it.
    const double meterBusy = cpuShare([&] { busyPump(app, 2000); });
    bench::row(waiting, "meter running, 2 s of delay", bench::percent(meterShare, 2) + " of a core",
               "busy pump " + bench::percent(meterBusy), "<= 3%", meterShare <= kMeterTarget);

    // --- 2. the rhythm of the timers -----------------------------------------
    {
        // The block ends the log, and so restores Timer3's own handler, before the timer is
        // stopped. 3 s at 50 ms gives about 59 intervals, so p99 here is the longest one.
        TickLog meter(*form.Timer3);
        form.delay(3000);
        rhythmRow("Timer3 meter, 50 ms", 50, meter.intervals());
    }
    // The meter is stopped first so that its drawing cannot delay the ticks measured next.
    form.Timer3->setEnabled(false);
    form.baroff();
    {
        TickLog flicker(*form.Timer2);
        // Timer2 is started without Timer1, whose tick would switch it off again at the end of a
        // spin.
        form.Timer2->setEnabled(true);
        form.delay(3000);
        form.Timer2->setEnabled(false);
        rhythmRow("Timer2 flicker, 20 ms", 20, flicker.intervals());
    }
    {
        form.N5Click();
        std::vector<double> intervals;
        // Starts at the nominal time, a deviation of 0, so the first flight replaces it whatever
        // its length; later ones do so only when they are at least as far off.
        double worstFlight = 1460;
        std::string flights;
        constexpr int kFlights = 3;
        for (int i = 0; i < kFlights; ++i) {
            // A new log for each flight keeps the pause between two flights out of the intervals.
            // Three flights of 73 ticks contribute 3 x 72 = 216 intervals.
            TickLog flight(*form.Timer4);
            const double start = steadyMs();
            form.tobu(3);
            while (form.Timer4->enabled() && !app.terminated())
                app.waitForEvents(platform::kForever);
            // Measured from just before tobu to the start of the last tick. A flight without ticks
            // counts as 0 ms, far outside the limit, so it shows up as a miss.
            const double ms = flight.starts.empty() ? 0 : flight.starts.back() - start;
            if (std::abs(ms - 1460) >= std::abs(worstFlight - 1460))
                worstFlight = ms;
            flights += (i ? ", " : "") + bench::fixed(ms, 1);
            // 73 ticks of 20 ms make the nominal 1460 ms. Another count is only flagged in the
            // text; the verdict below rests on time alone.
            if (flight.starts.size() != 73)
                flights += " (" + std::to_string(flight.starts.size()) + " ticks!)";
            const auto in = flight.intervals();
            intervals.insert(intervals.end(), in.begin(), in.end());
        }
        rhythmRow("Timer4 flight, 20 ms", 20, intervals);
        // 3% of 1460 is 43.8, so the accepted span is 1416.2 to 1503.8 ms, judged on the flight
        // furthest from nominal.
        bench::row("2 timer rhythm", "plane flight, tobu to the 73rd tick", flights + " ms", "nominal 1460 ms",
                   "within 3% (1416..1504)", std::abs(worstFlight - 1460) <= 0.03 * 1460);
    }

    app.terminate();
    return 0;
}
