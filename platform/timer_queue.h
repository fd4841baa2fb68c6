// The timers of a window whose backend keeps its own clock (the headless
// backend's virtual clock, the page's): which timer is due next, and its
// tick. Both backends hold their timers here, so that they agree on every
// tick: timers due together tick in the order they were enabled or last
// ticked, a late timer ticks once (nextTick), and a timer never ticks
// inside its own handler; a tick due meanwhile comes once it returns.
//
// Plain C++, no toolkit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/platform.h"

namespace platform {

class TimerQueue;

class QueuedTimer final : public Timer {
public:
    QueuedTimer(TimerQueue& queue, int interval) : queue_(queue), interval_(interval) { }
    // Enabling starts the interval from the queue's clock; enabling a running
    // timer keeps its schedule.
    void setEnabled(bool on) override;
    bool enabled() const override { return enabled_; }
    int interval() const override { return interval_; }

    Millis due() const { return due_; }
    // Ticks delivered so far.
    int ticks() const { return ticks_; }
    // Among timers due at once, the lower ticks first.
    std::uint64_t order() const { return order_; }

private:
    friend class TimerQueue;
    TimerQueue& queue_;
    int interval_;
    bool enabled_ = false;
    bool firing_ = false;
    Millis due_ = 0;
    std::uint64_t order_ = 0;
    int ticks_ = 0;
};

class TimerQueue {
public:
    // clock: the backend's own, read as a timer is enabled.
    explicit TimerQueue(std::function<Millis()> clock) : clock_(std::move(clock)) { }

    QueuedTimer& add(int interval);
    const std::vector<std::unique_ptr<QueuedTimer>>& timers() const { return timers_; }

    // The enabled timer that ticks next (outside its own handler), or
    // nullptr; and when it is due (kForever without one).
    QueuedTimer* next() const;
    Millis nextDue() const;
    // Ticks the next timer if it is due at now; whether it did.
    bool tickDue(Millis now);
    // Ticks timer (the next one, due at now): it is due an interval later.
    void tick(QueuedTimer& timer, Millis now);
    // Every timer stops for good (the window has closed).
    void stopAll();

    // A number that grows with every enabling and tick. The headless
    // backend orders its scripted input among the ticks by it.
    std::uint64_t nextOrder() { return ++order_; }

private:
    friend class QueuedTimer;

    std::function<Millis()> clock_;
    std::vector<std::unique_ptr<QueuedTimer>> timers_;
    std::uint64_t order_ = 0;
};

}  // namespace platform
