/*
 * Holds the timers of one window and decides by a linear scan which enabled one ticks next: the
 * earliest due, ties going to the lower order number. Those numbers come from one counter shared
 * by enabling and ticking. tickDue() picks with next() and hands the timer to tick(), which
 * reschedules it and then runs its handler.
 */
#include "platform/timer_queue.h"

#include <tuple>

#include "platform/scoped_flag.h"

namespace platform {

void QueuedTimer::setEnabled(bool on)
{
    if (on == enabled_)
        return;  // a running timer keeps its schedule
    enabled_ = on;
    if (on) {
        due_ = queue_.clock_() + interval_;
        order_ = queue_.nextOrder();
    }
}

QueuedTimer& TimerQueue::add(int interval)
{
    timers_.push_back(std::make_unique<QueuedTimer>(*this, interval));
    return *timers_.back();
}

QueuedTimer* TimerQueue::next() const
{
    QueuedTimer* best = nullptr;
    for (const auto& timer : timers_) {
        if (!timer->enabled_ || timer->firing_)
            continue;
        if (best == nullptr || std::tie(timer->due_, timer->order_) < std::tie(best->due_, best->order_))
            best = timer.get();
    }
    return best;
}

Millis TimerQueue::nextDue() const
{
    const QueuedTimer* timer = next();
    return timer != nullptr ? timer->due_ : kForever;
}

bool TimerQueue::tickDue(Millis now)
{
    QueuedTimer* timer = next();
    if (timer == nullptr || timer->due_ > now)
        return false;
    tick(*timer, now);
    return true;
}

void TimerQueue::tick(QueuedTimer& timer, Millis now)
{
    // The new schedule is set before the handler runs, so a handler that disables and re-enables
    // its own timer keeps the fresh interval from setEnabled().
    timer.due_ = nextTick(timer.due_, timer.interval_, now);
    timer.order_ = nextOrder();
    ++timer.ticks_;
    const ScopedFlag firing(timer.firing_);
    if (timer.onTimer)
        timer.onTimer();
}

void TimerQueue::stopAll()
{
    for (const auto& timer : timers_)
        timer->enabled_ = false;
}

}  // namespace platform
