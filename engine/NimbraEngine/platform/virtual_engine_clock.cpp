#include "platform/virtual_engine_clock.h"

namespace nimbra {

VirtualEngineClock::VirtualEngineClock() : _now(TimePoint(std::chrono::hours(1))) {}

EngineClock::TimePoint VirtualEngineClock::now() const
{
    std::lock_guard lock(_nowMutex);
    return _now;
}

TimerHandle VirtualEngineClock::scheduleAt(TimePoint deadline, std::function<void()> fire)
{
    TimerHandle handle = _timers.add(deadline, std::move(fire));
    _scheduled.notify_all();
    return handle;
}

void VirtualEngineClock::advance(Duration delta) { advanceTo(now() + delta); }

void VirtualEngineClock::advanceTo(TimePoint target)
{
    std::lock_guard advancing(_advanceMutex);
    for (;;) {
        TimePoint next;
        if (!_timers.earliest(next) || next > target)
            break;
        {
            std::lock_guard lock(_nowMutex);
            if (next > _now)
                _now = next;
        }
        if (auto due = _timers.popDue(next))
            TimerQueue::fire(due);
    }
    std::lock_guard lock(_nowMutex);
    if (target > _now)
        _now = target;
}

std::size_t VirtualEngineClock::pendingTimerCount() { return _timers.size(); }

bool VirtualEngineClock::waitForPendingTimers(std::size_t count, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(_nowMutex);
    for (;;) {
        lock.unlock();
        if (_timers.size() >= count)
            return true;
        lock.lock();
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        _scheduled.wait_for(lock, std::chrono::milliseconds(2));
    }
}

} // namespace nimbra
