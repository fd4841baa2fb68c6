#include "platform/web/web_application.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#ifdef PICOTAM_WEB_HOOK
#include "platform/web/test_hook.h"
#endif

namespace platform::web {

namespace {

// The longest the program runs without letting the browser draw and take
// input: a game that keeps working without waiting still shows its frames.
constexpr double kLongestRun = 50;

// While the program starts, it lets the browser draw and take input this
// often: on a phone's processor, a few times slower, a slice still takes
// well under the 50 ms that the player would feel.
constexpr double kStartSlice = 4;

// Until the window first shows.
bool startingUp = true;

}  // namespace

void startUpSlice()
{
    if (startingUp)
        page::restAfter(kStartSlice);
}

WebApplication::WebApplication() : form_(*this), origin_(page::clock())
{
    // The output opens before the game loads its files: the page names its
    // rate now and makes the output in time for the first sound.
    sound_.open();
}

WebApplication::~WebApplication()
{
    sound_.shutdown();
    page::ended();
}

void WebApplication::showSplash(const Surface& picture)
{
    startUpSlice();
    const std::vector<std::uint8_t> rgba = toRgba(picture);
    startUpSlice();
    page::showSplash(rgba.data(), picture.width(), picture.height());
}

void WebApplication::releaseSplash()
{
    startUpSlice();
    page::releaseSplash();
}

int WebApplication::run()
{
    if (!terminated_) {
        startingUp = false;
        page::showWindow();
        while (!terminated_)
            waitForEvents(kForever);
    }
    sound_.shutdown();
    return 0;
}

void WebApplication::rest(double ms) { page::rest(ms); }

void WebApplication::dispatch(const page::Event& event)
{
#ifdef PICOTAM_WEB_HOOK
    if (recording::Recorder* recorder = testHook().recorder()) {
        using recording::Kind;
        const Millis at = clock();
        const auto button = event.c == 2 ? MouseButton::Right : event.c == 1 ? MouseButton::Middle : MouseButton::Left;
        switch (event.kind) {
        case page::EventKind::Press: testHook().delivered({at, Kind::Press, event.a, event.b, int(button)}); break;
        case page::EventKind::Click: testHook().delivered({at, Kind::Click, event.a}); break;
        case page::EventKind::Command: testHook().delivered({at, Kind::Command, event.a}); break;
        case page::EventKind::Key: testHook().delivered({at, Kind::Key, event.a}); break;
        case page::EventKind::Paint: testHook().delivered({at, Kind::Paint}); break;
        case page::EventKind::ErrorClosed:
        case page::EventKind::None: break;
        }
    }
#endif
    switch (event.kind) {
    case page::EventKind::Press: form_.press(event.a, event.b, event.c); break;
    case page::EventKind::Click: form_.click(event.a); break;
    case page::EventKind::Command: form_.command(event.a); break;
    case page::EventKind::Key: form_.key(event.a); break;
    case page::EventKind::Paint: form_.paint(); break;
    case page::EventKind::ErrorClosed:
    case page::EventKind::None: break;
    }
}

bool WebApplication::dispatchPending()
{
    page::restAfter(kLongestRun);
#ifdef PICOTAM_WEB_HOOK
    if (testHook().pollEnding())
        return false;
#endif
    bool any = false;
    page::Event event;
    while (!terminated_ && page::takeEvent(event)) {
        dispatch(event);
        any = true;
    }
    // Each timer due now ticks once, the earliest first.
    const Millis at = clock();
#ifdef PICOTAM_WEB_HOOK
    for (QueuedTimer* timer = nullptr; !terminated_ && (timer = form_.timers().next()) && timer->due() <= at;) {
        if (testHook().recorder() != nullptr) {
            const auto& timers = form_.timers().timers();
            const auto index =
                std::find_if(timers.begin(), timers.end(), [&](const auto& t) { return t.get() == timer; });
            testHook().delivered({at, recording::Kind::Tick, int(index - timers.begin())});
        }
        form_.timers().tick(*timer, at);
        any = true;
    }
#else
    while (!terminated_ && form_.timers().tickDue(at))
        any = true;
#endif
    return any;
}

#ifdef PICOTAM_WEB_HOOK
void WebApplication::replayWait(Millis deadline, bool pump)
{
    recording::Replayer& replayer = *testHook().replayer();
    // A long replay still lets the page draw and the test look.
    page::restAfter(kLongestRun);
    const recording::Waits::Wait giving(&replayer.waits);
    const bool any = replayer.handOver([this] { return !terminated_; },
                                       [this](const recording::Event& event) {
                                           testHook().moveTo(event.at);
                                           form_.deliver(event);
                                       });
    if (!any && !pump && replayer.endedAfterWait(deadline))
        terminate();  // the recording ends here, and the game with it
}
#endif

void WebApplication::processEvents()
{
#ifdef PICOTAM_WEB_HOOK
    const recording::Waits::Wait taking(testHook().recorder() ? &testHook().recorder()->waits : nullptr);
    if (!terminated_ && testHook().replayer()) {
        replayWait(kForever, true);
        return;
    }
#endif
    if (!terminated_)
        dispatchPending();
}

void WebApplication::waitForEvents(Millis deadline)
{
#ifdef PICOTAM_WEB_HOOK
    if (terminated_)
        return;
    const recording::Waits::Wait taking(testHook().recorder() ? &testHook().recorder()->waits : nullptr);
    if (testHook().replayer()) {
        replayWait(deadline, false);
        return;
    }
#endif
    if (terminated_ || dispatchPending() || endedByTest())
        return;
    while (!terminated_) {
        const Millis wake = std::min(deadline, form_.timers().nextDue());
        if (wake == kForever)
            rest(-1);
        else if (const Millis left = wake - clock(); left > 0)
            rest(double(left));
        if (terminated_ || dispatchPending() || endedByTest() || (deadline != kForever && clock() >= deadline))
            return;
    }
}

void WebApplication::showError(const std::string& message)
{
    const std::string text = message + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    page::openError(title_, text);
    // Timers run on while the box is open, as under a modal box on the
    // desktop; the page takes no other input meanwhile.
    while (page::errorOpen()) {
        if (terminated_)
            rest(-1);
        else
            waitForEvents(kForever);
    }
}

#ifdef PICOTAM_WEB_HOOK
Millis WebApplication::clock()
{
    if (testHook().replayer())
        return testHook().logTime();
    return Millis(std::floor(page::clock() - origin_));
}

bool WebApplication::endedByTest()
{
    // As a replay ends at its recording's end.
    if (testHook().ending())
        terminate();
    return terminated_;
}

Millis WebApplication::now()
{
    TestHook& hook = testHook();
    if (hook.replayer()) {
        if (hook.replayer()->finished())
            terminate();  // the recording ends here, and the game with it
        else
            hook.moveTo(hook.replayer()->readClock());
        return hook.logTime();
    }
    if (hook.ending()) {
        terminate();
        return hook.logTime();
    }
    if (hook.recorder())
        return hook.readClock(clock());
    return clock();
}
#else
Millis WebApplication::now() { return Millis(std::floor(page::clock() - origin_)); }
#endif

void WebApplication::randomize()
{
    startUpSlice();
    using namespace std::chrono;
    const auto wall = std::uint64_t(system_clock::now().time_since_epoch().count());
    const auto steady = std::uint64_t(page::clock() * 1000.0);
    std::random_device device;
    std::seed_seq seed{std::uint32_t(wall), std::uint32_t(wall >> 32), std::uint32_t(steady), device(), device()};
    random_.seed(seed);
}

int WebApplication::random(int n, int use)
{
#ifdef PICOTAM_WEB_HOOK
    // Every draw is taken down and replayed, as on the headless backend.
    TestHook& hook = testHook();
    if (n >= 1 && hook.replayer()) {
        if (hook.replayer()->finished()) {
            terminate();
            return hook.replayer()->pastTheEnd.next(n);
        }
        return hook.replayer()->draw(n, use);
    }
    if (n >= 1 && hook.ending()) {
        terminate();
        return hook.pastTheEnd.next(n);
    }
    if (n >= 1 && hook.recorder()) {
        const int value = std::uniform_int_distribution<int>(0, n - 1)(random_);
        hook.drew(n, use, value);
        return value;
    }
#else
    (void)use;
#endif
    if (n <= 1)
        return 0;
    return std::uniform_int_distribution<int>(0, n - 1)(random_);
}

}  // namespace platform::web
