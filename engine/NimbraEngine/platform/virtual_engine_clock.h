#pragma once

#include "platform/engine_clock.h"

namespace nimbra {

// A clock that moves only when told to. Timers fire, in deadline order, on the thread that
// advances the clock; each fires with now() equal to its deadline. Sleepers blocked in
// sleepFor() wake when the clock passes their deadline.
class VirtualEngineClock : public EngineClock {
public:
    VirtualEngineClock();

    TimePoint now() const override;
    TimerHandle scheduleAt(TimePoint deadline, std::function<void()> fire) override;

    void advance(Duration delta);
    void advanceTo(TimePoint target);
    // The earliest pending deadline; false when no timer is pending.
    bool nextDeadline(TimePoint& deadline) { return _timers.earliest(deadline); }
    // Number of timers scheduled and not yet fired or cancelled.
    std::size_t pendingTimerCount();
    // Waits (in real time, bounded by `limit`) until at least `count` timers are pending:
    // lets a test advance only once a thread has entered its sleep or time-out.
    bool waitForPendingTimers(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));

private:
    TimerQueue _timers;
    mutable std::mutex _nowMutex;
    std::condition_variable _scheduled;
    TimePoint _now;
    std::mutex _advanceMutex;
};

} // namespace nimbra
