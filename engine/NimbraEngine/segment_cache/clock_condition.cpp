#include "segment_cache/clock_condition.h"

#include <algorithm>
#include <cmath>

namespace nimbra {

ClockCondition::ClockCondition(std::shared_ptr<EngineClock> clock)
    : _clock(clock ? std::move(clock) : EngineClock::shared()),
      _systemClock(dynamic_cast<SystemEngineClock*>(_clock.get()) != nullptr)
{
}

EngineClock::Duration ClockCondition::seconds(double value)
{
    if (!(value > 0))
        return EngineClock::Duration::zero();
    // About 30 years: far enough to mean "no deadline" without overflowing the time point.
    value = std::min(value, 1e9);
    return std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(value));
}

EngineClock::TimePoint ClockCondition::deadlineAfter(double value) const { return now() + seconds(value); }

bool ClockCondition::waitUntil(std::unique_lock<std::mutex>& lock, EngineClock::TimePoint deadline)
{
    if (_clock->now() >= deadline)
        return false;
    if (_systemClock) {
        _state->condition.wait_until(lock, std::chrono::time_point<std::chrono::steady_clock, EngineClock::Duration>(
                                               deadline.time_since_epoch()));
    } else {
        // The timer takes the mutex before it notifies, so it cannot slip in between the
        // deadline check above and the wait below.
        std::weak_ptr<State> weak = _state;
        TimerHandle timer = _clock->scheduleAt(deadline, [weak] {
            if (auto state = weak.lock()) {
                std::lock_guard guard(state->mutex);
                state->condition.notify_all();
            }
        });
        _state->condition.wait(lock);
        timer.cancel();
    }
    return _clock->now() < deadline;
}

} // namespace nimbra
