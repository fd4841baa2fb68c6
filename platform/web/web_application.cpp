#include "platform/web/web_application.h"

#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "platform/keys.h"
#include "platform/scoped_flag.h"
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

// How long the page lets the last sound fade before it closes its output:
// the voice's ramp and a buffer or two of the output.
constexpr double kFadeOutMs = 150;

// The player the page's audio callback reads from.
WebSoundPlayer* audioSource = nullptr;

// The window whose menu the page asks about.
const WebForm* menuSource = nullptr;

// Surface pixels (0x00RRGGBB) as opaque RGBA bytes.
void toRgba(const Pixel* from, std::size_t count, std::uint8_t* to)
{
    for (std::size_t i = 0; i < count; ++i, to += 4) {
        const Pixel p = from[i];
        to[0] = std::uint8_t(p >> 16);
        to[1] = std::uint8_t(p >> 8);
        to[2] = std::uint8_t(p);
        to[3] = 0xff;
    }
}

std::vector<std::uint8_t> toRgba(const Surface& picture)
{
    std::vector<std::uint8_t> rgba(std::size_t(picture.width()) * std::size_t(picture.height()) * 4);
    toRgba(picture.pixels().data(), picture.pixels().size(), rgba.data());
    return rgba;
}

}  // namespace

}  // namespace platform::web

// Called by the page's audio callback: the next mono samples, or nothing
// once the program has let go of its sound.
extern "C" EMSCRIPTEN_KEEPALIVE const float* picotam_fill_audio(int frames)
{
    using platform::web::audioSource;
    return audioSource != nullptr && frames > 0 ? audioSource->fill(frames) : nullptr;
}

// Called by the page's audio callback: whether anything reaches the output
// (a sound, or the fading end of one).
extern "C" EMSCRIPTEN_KEEPALIVE int picotam_audio_sounding()
{
    using platform::web::audioSource;
    return audioSource != nullptr && audioSource->sounding() ? 1 : 0;
}

// Called by the page's menu: whether entry index takes a choice, by the
// rule every backend keeps (platform::chainEnabled).
extern "C" EMSCRIPTEN_KEEPALIVE int picotam_menu_chain_enabled(int index)
{
    using platform::web::menuSource;
    return menuSource != nullptr && menuSource->menuChainEnabled(index) ? 1 : 0;
}

namespace platform::web {

void startUpSlice()
{
    if (startingUp)
        page::restAfter(kStartSlice);
}

// ----------------------------------------------------------------- buttons

void WebButton::setVisible(bool on)
{
    visible_ = on;
    update();
}

void WebButton::setEnabled(bool on)
{
    enabled_ = on;
    update();
}

void WebButton::setName(const std::string& name) { page::setButtonName(index_, name); }

void WebButton::setTop(int top)
{
    top_ = top;
#ifdef PICOTAM_WEB_HOOK
    top_ += planted;
#endif
    update();
}

void WebButton::update() const { page::setButton(index_, visible_, enabled_, top_); }

// -------------------------------------------------------------- menu items

void WebMenuItem::setEnabled(bool on)
{
    enabled_ = on;
    page::setMenuItemEnabled(index_, on);
}

// -------------------------------------------------------------------- form

WebForm::WebForm(WebApplication& app) : app_(app), timers_([&app] { return app.clock(); })
{
    setClientSize(320, 360);
    menuSource = this;
}

WebForm::~WebForm()
{
    if (menuSource == this)
        menuSource = nullptr;
}

bool WebForm::menuChainEnabled(int index) const
{
    return index >= 0 && std::size_t(index) < menuItems_.size() && chainEnabled(*menuItems_[std::size_t(index)]);
}

void WebForm::setCaption(const std::string& caption)
{
    startUpSlice();
    page::setCaption(caption);
}

// The site's own icon files (icon.png, the manifest's) show the game's icon;
// a picture made by the page would need a data: address, which a strict
// Content-Security-Policy refuses.
void WebForm::setIcon(const Surface&) { }

void WebForm::setClientSize(int width, int height)
{
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == clientWidth_ && height == clientHeight_)
        return;
    startUpSlice();
    // What the board showed stays at its top left; the rest is black.
    std::vector<std::uint8_t> board(std::size_t(width) * std::size_t(height) * 4, 0);
    for (std::size_t i = 3; i < board.size(); i += 4)
        board[i] = 0xff;
    const int keepWidth = std::min(width, clientWidth_);
    for (int y = 0; y < std::min(height, clientHeight_); ++y)
        std::copy_n(board_.begin() + std::ptrdiff_t(y) * clientWidth_ * 4, keepWidth * 4,
                    board.begin() + std::ptrdiff_t(y) * width * 4);
    board_ = std::move(board);
    clientWidth_ = width;
    clientHeight_ = height;
    page::setClientSize(width, height);
    // Until the game first draws, the board is black on the page as here:
    // nothing to send (the window's first size, as it starts).
    if (presented_) {
        startUpSlice();
        page::present(board_.data(), width, height);
    }
}

void WebForm::setEnabled(bool on)
{
    enabled_ = on;
    page::setEnabled(on);
}

void WebForm::setHandCursor() { page::setHandCursor(); }

void WebForm::present(const Surface& picture)
{
    startUpSlice();
    // The board shows the picture over what it showed before, clipped to both.
    const int width = std::min(picture.width(), clientWidth_);
    const int height = std::min(picture.height(), clientHeight_);
    for (int y = 0; y < height; ++y)
        toRgba(picture.row(y), std::size_t(width), board_.data() + std::size_t(y) * std::size_t(clientWidth_) * 4);
    page::present(board_.data(), clientWidth_, clientHeight_);
    presented_ = true;
#ifdef PICOTAM_WEB_HOOK
    testHook().presented(frame(testHook().logTime(), picture.hash()));
#endif
}

#ifdef PICOTAM_WEB_HOOK
recording::Frame WebForm::frame(Millis at, std::uint64_t screen) const
{
    recording::Frame frame{at, screen, enabled_, {}, {}};
    for (const auto& b : buttons_)
        frame.buttons.push_back({b->visible(), b->enabled(), b->left(), b->top(), b->glyph});
    for (const auto& item : menuItems_)
        frame.menu.push_back(item->enabled());
    return frame;
}

void WebForm::deliver(const recording::Event& event)
{
    using recording::Kind;
    using recording::named;
    switch (event.kind) {
    case Kind::Press: {
        // On the page a press where a picture button shows reaches the
        // button, not the board: the button's element stands over it.
        for (const auto& b : buttons_) {
            if (b->visible() && b->top() < clientHeight_ && b->contains(event.a, event.b)) {
                if (event.c == int(MouseButton::Left))
                    click(b->index());
                return;
            }
        }
        // The page numbers the mouse's buttons as the browser does.
        const auto button = MouseButton(event.c);
        press(event.a, event.b, button == MouseButton::Right ? 2 : button == MouseButton::Middle ? 1 : 0);
        break;
    }
    case Kind::Key: key(event.a); break;
    case Kind::Click:
        named(buttons_, event, "button");
        click(event.a);
        break;
    case Kind::Command:
        named(menuItems_, event, "menu entry");
        command(event.a);
        break;
    case Kind::Close:
        // A close box of the desktop's: refused while the window is disabled
        // or has no system menu.
        if (closeAllowed(acceptsInput(), icons_))
            close();
        break;
    case Kind::Paint: paint(); break;
    case Kind::Tick: timers_.tick(recording::runningTimer(timers_, event), app_.clock()); break;
    case Kind::Random:
    case Kind::Clock: break;
    }
}
#endif

void WebForm::describeBoard(const std::string& name, const std::string& description)
{
    startUpSlice();
    page::describeBoard(name, description);
}

void WebForm::announce(const std::string& text) { page::announce(text); }

Button& WebForm::addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent)
{
    startUpSlice();
    std::vector<std::uint8_t> rgba = toRgba(glyph);
    for (std::size_t i = 0; i < glyph.pixels().size(); ++i) {
        if ((glyph.pixels()[i] & 0xffffffu) == (transparent & 0xffffffu))
            rgba[i * 4 + 3] = 0;
    }
    page::addButton(left, top, width, height, rgba.data(), glyph.width(), glyph.height());
    buttons_.push_back(std::make_unique<WebButton>(int(buttons_.size()), left, top));
#ifdef PICOTAM_WEB_HOOK
    buttons_.back()->glyph = glyph.hash();
    buttons_.back()->width = width;
    buttons_.back()->height = height;
    if (testHook().plantedButton() == int(buttons_.size()) - 1)
        buttons_.back()->planted = 1;
#endif
    return *buttons_.back();
}

MenuItem& WebForm::addMenuItem(MenuItem* parent, const std::string& caption)
{
    startUpSlice();
    auto* up = static_cast<WebMenuItem*>(parent);
    page::addMenuItem(up != nullptr ? up->index() : -1, caption);
    menuItems_.push_back(std::make_unique<WebMenuItem>(int(menuItems_.size()), up, caption));
    return *menuItems_.back();
}

Timer& WebForm::addTimer(int intervalMs) { return timers_.add(intervalMs); }

void WebForm::close()
{
    if (finished_)
        return;
    finished_ = true;
    // The voice stops before the game lets go of its sounds.
    app_.sound_.shutdown();
    if (onClose)
        onClose();
    timers_.stopAll();
    page::hideWindow();
    app_.ended();
}

void WebForm::press(int x, int y, int button)
{
    if (!acceptsInput() || !onMouseDown)
        return;
    const MouseButton which = button == 2 ? MouseButton::Right : button == 1 ? MouseButton::Middle : MouseButton::Left;
    onMouseDown(which, x, y);
}

void WebForm::click(int index)
{
    if (index < 0 || std::size_t(index) >= buttons_.size())
        return;
    const WebButton& button = *buttons_[std::size_t(index)];
    // Below the board the button is out of sight and out of reach.
    const bool inSight = button.top() < clientHeight_;
    if (acceptsInput() && button.enabled() && button.visible() && inSight && button.onClick)
        button.onClick();
}

void WebForm::command(int index)
{
    if (index < 0 || std::size_t(index) >= menuItems_.size())
        return;
    const WebMenuItem& item = *menuItems_[std::size_t(index)];
    if (acceptsInput() && platform::chainEnabled(item) && item.onClick)
        item.onClick();
}

void WebForm::key(int which)
{
    if (which < 0 || which >= kGameKeyCount)
        return;
    if (acceptsInput() && onKey)
        onKey(Key(which));
}

void WebForm::paint()
{
    page::present(board_.data(), clientWidth_, clientHeight_);
    if (finished_ || painting_ || !onPaint)
        return;
    const ScopedFlag running(painting_);
    onPaint();
}

// ------------------------------------------------------------------- sound

WebSoundPlayer::~WebSoundPlayer()
{
    shutdown();
    if (audioSource == this)
        audioSource = nullptr;
}

void WebSoundPlayer::open()
{
    if (opened_ || shutDown_)
        return;
    opened_ = true;
    const int rate = page::openAudio();
    if (rate <= 0)
        return;
    voice_ = std::make_unique<wave::Voice>(wave::Format{wave::Format::Sample::F32, wave::kNativeBigEndian, 1, rate});
    audioSource = this;
}

void WebSoundPlayer::playOnce(const std::uint8_t* image, std::size_t size)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().playedOnce(image, size);
#endif
    open();
    if (shutDown_ || !voice_)
        return;
    voice_->playOnce(image, size);
    page::wakeAudio();
}

void WebSoundPlayer::playLoop(const std::uint8_t* image, std::size_t size)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().playedLoop(image, size);
#endif
    open();
    if (shutDown_ || !voice_)
        return;
    voice_->playLoop(image, size);
    page::wakeAudio();
}

void WebSoundPlayer::stop(const std::uint8_t* image)
{
#ifdef PICOTAM_WEB_HOOK
    if (!shutDown_)
        testHook().stopped(image);
#endif
    if (!shutDown_ && voice_)
        voice_->stop(image);
}

void WebSoundPlayer::shutdown()
{
    if (shutDown_)
        return;
    shutDown_ = true;
    if (!voice_)
        return;
    voice_->stopAll();
    page::closeAudio(kFadeOutMs);
}

const float* WebSoundPlayer::fill(int frames)
{
    buffer_.assign(std::size_t(frames), 0.0f);
    if (voice_)
        voice_->fill(reinterpret_cast<std::uint8_t*>(buffer_.data()), frames * int(sizeof(float)));
    return buffer_.data();
}

// ------------------------------------------------------------- application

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
