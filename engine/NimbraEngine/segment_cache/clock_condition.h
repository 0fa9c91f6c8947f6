#pragma once

#include "platform/engine_clock.h"

#include <condition_variable>
#include <memory>
#include <mutex>

namespace nimbra {

// A mutex and condition variable whose timed waits run on an EngineClock: on the system
// clock a wait ends at its deadline as usual; on a virtual clock a timer at the deadline
// wakes the waiter when the test moves the clock there.
class ClockCondition {
public:
    explicit ClockCondition(std::shared_ptr<EngineClock> clock);

    std::mutex& mutex() { return _state->mutex; }
    EngineClock& clock() const { return *_clock; }
    const std::shared_ptr<EngineClock>& sharedClock() const { return _clock; }
    EngineClock::TimePoint now() const { return _clock->now(); }
    EngineClock::TimePoint deadlineAfter(double seconds) const;

    // With `lock` held on mutex(): waits until woken or the deadline passes. Answers false once
    // the clock is at or past the deadline; true means "woken, check again".
    bool waitUntil(std::unique_lock<std::mutex>& lock, EngineClock::TimePoint deadline);
    void broadcast() { _state->condition.notify_all(); }

    static EngineClock::Duration seconds(double value);

private:
    struct State {
        std::mutex mutex;
        std::condition_variable condition;
    };
    std::shared_ptr<EngineClock> _clock;
    std::shared_ptr<State> _state = std::make_shared<State>();
    bool _systemClock;
};

} // namespace nimbra
