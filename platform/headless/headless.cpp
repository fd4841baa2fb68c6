/*
 * Runs the game without a window, a speaker or real waiting: now_ is a simulated clock that jumps
 * to the time of the next scripted input or timer tick. The ...At methods queue inputs by time and
 * order, dispatchOneDue() picks the earliest due input or tick, and a deliver method applies the
 * window's rules before calling the game's handler. With a recorder, deliveries, clock reads and
 * draws are noted as they happen; with a replayer, they come from the recording instead of the
 * queue and the timers. Closing goes through closeMainForm(), after which nothing more is
 * dispatched.
 */
#include "platform/headless/headless.h"

#include <algorithm>
#include <stdexcept>

namespace platform::headless {

// --- form --------------------------------------------------------------------

HeadlessForm::HeadlessForm(HeadlessApplication& app) : app_(app), timers_([&app] { return app.clock(); }) { }

// With recording_ off a frame is merely counted: no copy, no hash, and afterPresent is not called
// either.
void HeadlessForm::present(const Surface& picture)
{
    ++presentCount_;
    if (!app_.recording_)
        return;
    shown_ = picture;
    presents_.push_back(Present{app_.clock(), picture.hash()});
    if (app_.logging_) {
        // The frame reuses the hash just stored in presents_ and adds the window, button and menu
        // state at this moment, so the log also shows changes that the picture does not.
        recording::Frame frame{app_.clock(), presents_.back().hash, enabled_, {}, {}};
        for (const auto& b : buttons_)
            frame.buttons.push_back({b->visible(), b->enabled(), b->left(), b->top(), b->glyph.hash()});
        for (const auto& item : menuItems_)
            frame.menu.push_back(item->enabled());
        app_.log_.present(frame);
    }
    if (afterPresent)
        afterPresent();
}

// Each button is a heap object of its own, so the returned reference stays valid when buttons_
// grows; clickAt() keeps such an address until delivery.
Button& HeadlessForm::addButton(int left, int top, int width, int height, const Surface& glyph, Pixel transparent)
{
    buttons_.push_back(std::make_unique<HeadlessButton>(left, top, width, height));
    buttons_.back()->glyph = glyph;
    buttons_.back()->transparent = transparent;
    return *buttons_.back();
}

// menuItems_ owns every entry, while a parent's children list holds plain pointers. The parent
// must itself be a headless entry, because the cast is unchecked.
MenuItem& HeadlessForm::addMenuItem(MenuItem* parent, const std::string& caption)
{
    menuItems_.push_back(std::make_unique<HeadlessMenuItem>(parent, caption));
    HeadlessMenuItem* item = menuItems_.back().get();
    if (parent != nullptr)
        static_cast<HeadlessMenuItem*>(parent)->children.push_back(item);
    return *item;
}

Timer& HeadlessForm::addTimer(int intervalMs) { return timers_.add(intervalMs); }

std::vector<HeadlessMenuItem*> HeadlessForm::topLevelMenu() const
{
    std::vector<HeadlessMenuItem*> items;
    for (const auto& item : menuItems_)
        if (item->parent() == nullptr)
            items.push_back(item.get());
    return items;
}

// Of overlapping buttons the one added first wins. Disabled buttons are found too, so
// deliverPress() can let them swallow the press.
HeadlessButton* HeadlessForm::buttonAt(int x, int y) const
{
    for (const auto& button : buttons_)
        if (button->visible() && button->top() < clientHeight_ && button->contains(x, y))
            return button.get();
    return nullptr;
}

// --- sound -------------------------------------------------------------------

void HeadlessSound::playOnce(const std::uint8_t* image, std::size_t size)
{
    if (shut_)
        return;
    requests_.push_back(Request{app_.clock(), Kind::Once, image, size});
    if (app_.logging_)
        app_.log_.sound(app_.clock(), "once", image, size);
    current_ = requests_.back();
}

void HeadlessSound::playLoop(const std::uint8_t* image, std::size_t size)
{
    if (shut_)
        return;
    requests_.push_back(Request{app_.clock(), Kind::Loop, image, size});
    if (app_.logging_)
        app_.log_.sound(app_.clock(), "loop", image, size);
    current_ = requests_.back();
}

// The request is noted even if it ends nothing: current_ is cleared only when it holds this same
// image address, so stopping an earlier sound leaves a later one current.
void HeadlessSound::stop(const std::uint8_t* image)
{
    if (shut_)
        return;
    requests_.push_back(Request{app_.clock(), Kind::Stop, image, 0});
    if (app_.logging_)
        app_.log_.sound(app_.clock(), "stop", image, 0);
    if (current_ && current_->image == image)
        current_.reset();
}

// --- application -----------------------------------------------------------

HeadlessApplication::HeadlessApplication() : form_(*this), sound_(*this) { }

HeadlessApplication::~HeadlessApplication() = default;

void HeadlessApplication::showSplash(const Surface& picture)
{
    (void)picture;
    splashShown_ = true;
    splashWasShown_ = true;
}

// Outside a replay, reading the clock does not advance it; time passes in the waits. In a replay
// the recorded reading is used, and max() keeps the clock from going back.
Millis HeadlessApplication::now()
{
    if (replayer_) {
        if (replayer_->finished())
            terminate();  // the recording ends here, and the game with it
        else
            now_ = std::max(now_, replayer_->readClock());
    } else if (recorder_) {
        recorder_->readClock(now_);
    }
    return now_;
}

// The value comes from the recording if there is one, else from the values scripted for this use,
// else from the generator. With n = 6 the result is 0..5, so a scripted 6 throws. After a
// recording's end the game is closed, but the caller still gets a number to finish its step with.
int HeadlessApplication::random(int n, int use)
{
    if (n <= 0)
        throw std::logic_error("random: empty range");
    int value = 0;
    auto it = scripted_.find(use);
    if (replayer_) {
        if (replayer_->finished()) {
            terminate();
            value = replayer_->pastTheEnd.next(n);
        } else {
            value = replayer_->draw(n, use);
        }
    } else if (it != scripted_.end() && !it->second.empty()) {
        value = it->second.front();
        it->second.pop_front();
        if (value < 0 || value >= n)
            throw std::logic_error("random: scripted value out of range");
    } else {
        value = std::uniform_int_distribution<int>(0, n - 1)(rng_);
    }
    if (recorder_)
        recorder_->drew(now_, n, use, value);
    if (onRandom)
        onRandom(n, use, value);
    return value;
}

// Values queue up behind those already scripted for the same use; once they run out, random() goes
// back to the generator.
void HeadlessApplication::scriptRandom(int use, std::vector<int> values)
{
    auto& queue = scripted_[use];
    queue.insert(queue.end(), values.begin(), values.end());
}

// A time already past becomes the present: with the clock at 120, an input for 50 is filed at 120.
// The order number settles ties, among inputs and against timers.
void HeadlessApplication::schedule(Millis at, std::function<void()> fn)
{
    inputs_.emplace(std::make_pair(std::max(at, now_), form_.timers_.nextOrder()), Scripted{std::move(fn)});
}

void HeadlessApplication::at(Millis at, std::function<void()> fn) { schedule(at, std::move(fn)); }

using recording::indexOf;

// Just the coordinates are kept; which button lies there, and whether the window is enabled, is
// decided at delivery.
void HeadlessApplication::pressAt(Millis at, int x, int y, MouseButton button)
{
    schedule(at, [this, x, y, button] { deliverPress(x, y, button); });
}

void HeadlessApplication::keyAt(Millis at, Key key)
{
    schedule(at, [this, key] { deliverKey(key); });
}

void HeadlessApplication::clickAt(Millis at, Button& button)
{
    schedule(at, [this, &button] { deliverClick(static_cast<HeadlessButton&>(button)); });
}

void HeadlessApplication::menuAt(Millis at, MenuItem& item)
{
    schedule(at, [this, &item] { deliverCommand(static_cast<HeadlessMenuItem&>(item)); });
}

void HeadlessApplication::closeAt(Millis at)
{
    schedule(at, [this] { deliverClose(); });
}

void HeadlessApplication::paintAt(Millis at)
{
    schedule(at, [this] { deliverPaint(); });
}

// Recorded before the checks, so a press that is dropped is in the recording too. A visible button
// takes the press even when disabled or without a handler; the form's onMouseDown sees only
// presses beside the buttons.
void HeadlessApplication::deliverPress(int x, int y, MouseButton button)
{
    using recording::Kind;
    if (recorder_)
        recorder_->delivered({now_, Kind::Press, x, y, int(button)});
    if (!form_.enabled()) {
        ++dropped_;
        return;
    }
    if (HeadlessButton* target = form_.buttonAt(x, y)) {
        if (target->enabled() && target->onClick)
            target->onClick();
        else
            ++dropped_;
        return;
    }
    if (form_.onMouseDown)
        form_.onMouseDown(button, x, y);
}

void HeadlessApplication::deliverKey(Key key)
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Key, int(key)});
    if (!form_.enabled() || !form_.onKey) {
        ++dropped_;
        return;
    }
    form_.onKey(key);
}

void HeadlessApplication::deliverClick(HeadlessButton& b)
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Click, indexOf(form_.buttons_, &b)});
    if (!form_.enabled() || !b.visible() || !b.enabled() || b.top() >= form_.clientHeight()) {
        ++dropped_;
        return;
    }
    if (b.onClick)
        b.onClick();
}

void HeadlessApplication::deliverCommand(HeadlessMenuItem& item)
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Command, indexOf(form_.menuItems_, &item)});
    if (!form_.enabled() || !chainEnabled(item)) {
        ++dropped_;
        return;
    }
    if (item.onClick)
        item.onClick();
}

void HeadlessApplication::deliverClose()
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Close});
    if (!closeAllowed(form_.enabled(), form_.borderIcons())) {
        ++dropped_;
        return;
    }
    closeMainForm(true);
}

// Unlike the player's inputs, a paint is delivered while the window is disabled too.
void HeadlessApplication::deliverPaint()
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Paint});
    if (form_.onPaint)
        form_.onPaint();
}

void HeadlessApplication::deliverTick(HeadlessTimer& timer)
{
    if (recorder_)
        recorder_->delivered({now_, recording::Kind::Tick, indexOf(form_.timers_.timers(), &timer)});
    form_.timers_.tick(timer, now_);
}

// Replays one recorded event through the same deliver methods as live input, so the same checks
// apply. Draws and clock reads do nothing here: random() and now() take those from the replayer.
void HeadlessApplication::deliver(const recording::Event& event)
{
    using recording::Kind;
    using recording::named;
    now_ = std::max(now_, event.at);
    ++dispatched_;
    switch (event.kind) {
    case Kind::Press: deliverPress(event.a, event.b, MouseButton(event.c)); break;
    case Kind::Key: deliverKey(Key(event.a)); break;
    case Kind::Click: deliverClick(named(form_.buttons_, event, "button")); break;
    case Kind::Command: deliverCommand(named(form_.menuItems_, event, "menu entry")); break;
    case Kind::Close: deliverClose(); break;
    case Kind::Paint: deliverPaint(); break;
    case Kind::Tick: deliverTick(recording::runningTimer(form_.timers_, event)); break;
    case Kind::Random:
    case Kind::Clock: break;
    }
    if (afterEach)
        afterEach();
}

// Hands over recorded events until the replayer stops or the game has closed. On false, runUntil()
// ends the game, and waitForEvents() does so if endedAfterWait() agrees.
bool HeadlessApplication::replayWait()
{
    return replayer_->handOver([this] { return !terminated_; },
                               [this](const recording::Event& event) { deliver(event); });
}

void HeadlessApplication::terminate()
{
    if (!terminated_)
        closeMainForm(false);
}

// Closes once; later calls return at once. terminated_ is set after onClose has returned, so that
// handler still runs in an open application.
void HeadlessApplication::closeMainForm(bool byPlayer)
{
    (void)byPlayer;
    if (terminated_)
        return;
    sound_.shutdown();  // the voice stops before the game lets go of its sounds
    if (form_.onClose)
        form_.onClose();
    terminated_ = true;
    form_.timers_.stopAll();
}

// The earlier of the first queued input and the next timer, or nothing when neither exists. The
// time may already be past.
std::optional<Millis> HeadlessApplication::nextItemTime() const
{
    std::optional<Millis> next;
    if (!inputs_.empty())
        next = inputs_.begin()->first.first;
    if (const HeadlessTimer* timer = form_.timers_.next())
        next = next ? std::min(*next, timer->due()) : timer->due();
    return next;
}

bool HeadlessApplication::dispatchOneDue()
{
    if (terminated_)
        return false;
    HeadlessTimer* timer = form_.timers_.next();
    const bool inputDue = !inputs_.empty() && inputs_.begin()->first.first <= now_;
    const bool timerDue = timer != nullptr && timer->due() <= now_;
    if (!inputDue && !timerDue)
        return false;
    ++dispatched_;
    // At equal times the lower order number goes first: a timer due at 100 with order 5 runs
    // before an input at 100 with order 7.
    if (timerDue && (!inputDue || std::make_pair(timer->due(), timer->order()) < inputs_.begin()->first)) {
        deliverTick(*timer);
    } else {
        // The input leaves the queue before it runs: its handler may wait, and that nested wait
        // would otherwise dispatch the same input again.
        auto node = inputs_.extract(inputs_.begin());
        node.mapped().fn();
    }
    if (afterEach)
        afterEach();
    return true;
}

// Delivers whatever is due at the present time, including what handlers add meanwhile, without
// moving the clock itself.
void HeadlessApplication::processEvents()
{
    const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr);
    if (replayer_) {
        const recording::Waits::Wait giving(&replayer_->waits);
        replayWait();
        return;
    }
    while (dispatchOneDue()) { }
}

// Dispatches at most one item, so it can return before the deadline and the caller must loop. With
// the clock at 1000, a deadline of 1200 and a timer due at 1100, it moves to 1100, ticks and
// returns.
void HeadlessApplication::waitForEvents(Millis deadline)
{
    if (terminated_)
        return;
    const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr);
    if (replayer_) {
        const recording::Waits::Wait giving(&replayer_->waits);
        if (!replayWait() && replayer_->endedAfterWait(deadline))
            terminate();  // the recording ends here, and the game with it
        return;
    }
    if (dispatchOneDue())
        return;
    const std::optional<Millis> next = nextItemTime();
    // Without a deadline or anything scheduled the clock has nowhere to go, so this throws rather
    // than hang.
    if (!next && deadline == kForever)
        throw Stalled("the game waits for input that nothing will send");
    Millis target = next ? std::min(*next, deadline) : deadline;
    if (target > now_)
        now_ = target;
    dispatchOneDue();
}

// Items due exactly at t still run. With items at 100 and 250 and t = 200, the first runs, the
// second stays queued and the clock ends at 200. For kForever the clock stays at the last item.
void HeadlessApplication::runUntil(Millis t)
{
    if (replayer_) {
        // The replay branch of the other overload does not look at the limit, so a replay goes on
        // to the end of its recording whatever t is.
        runUntil([] { return false; }, t);
        return;
    }
    while (!terminated_) {
        // The wait object lives for this if statement alone, so each dispatched item is recorded
        // as a wait of its own, matching the replay's turns.
        if (const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr); dispatchOneDue())
            continue;
        const std::optional<Millis> next = nextItemTime();
        if (!next || *next > t)
            break;
        now_ = std::max(now_, *next);
    }
    if (t != kForever)
        now_ = std::max(now_, t);
}

// pred is asked before each item and once more for the result, so it should change nothing. If the
// next item lies beyond limit, the clock stays where it is instead of moving up to limit.
bool HeadlessApplication::runUntil(const std::function<bool()>& pred, Millis limit)
{
    while (!terminated_ && !pred()) {
        if (replayer_) {
            // Each turn of the top level is a wait of its own, as the event
            // loop's are.
            const recording::Waits::Wait giving(&replayer_->waits);
            if (replayWait())
                continue;
            replayer_->endedAfterWait(kForever);
            terminate();
            break;
        }
        if (const recording::Waits::Wait taking(recorder_ ? &recorder_->waits : nullptr); dispatchOneDue())
            continue;
        const std::optional<Millis> next = nextItemTime();
        if (!next || *next > limit)
            break;
        now_ = std::max(now_, *next);
    }
    return pred();
}

// Returns when the game closes or, outside a replay, when no input or timer is left; unlike
// waitForEvents(), an empty schedule is no error here.
int HeadlessApplication::run()
{
    runUntil(kForever);
    return 0;
}

}  // namespace platform::headless
