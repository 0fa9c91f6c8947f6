#include "virtual_clock.h"

namespace orvane::testing {

VirtualClock::VirtualClock(QDateTime wallStart)
    // An arbitrary non-zero origin, so code that treats a zero time point as "never" still works.
    : origin_(TimePoint(std::chrono::hours(1000)))
    , now_(origin_)
    , wallOrigin_(wallStart.toUTC())
{
}

VirtualClock::~VirtualClock() = default;

Clock::TimePoint VirtualClock::now() const
{
    std::lock_guard lock(mutex_);
    return now_;
}

QDateTime VirtualClock::wallNow() const
{
    std::lock_guard lock(mutex_);
    return wallOrigin_.addMSecs(std::chrono::duration_cast<Duration>(now_ - origin_).count());
}

void VirtualClock::setWallNow(QDateTime wall)
{
    std::lock_guard lock(mutex_);
    wallOrigin_ = wall.toUTC().addMSecs(-std::chrono::duration_cast<Duration>(now_ - origin_).count());
}

Clock::Duration VirtualClock::elapsed() const
{
    std::lock_guard lock(mutex_);
    return std::chrono::duration_cast<Duration>(now_ - origin_);
}

void VirtualClock::start(Duration delay, bool repeating, Callback callback,
                         const std::shared_ptr<TimerHandle::State>& state)
{
    std::lock_guard lock(mutex_);
    timers_.emplace(Key{now_ + delay, sequence_++}, Entry{delay, repeating, std::move(callback), state});
}

void VirtualClock::dropCancelledLocked()
{
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.state->cancelled)
            it = timers_.erase(it);
        else
            ++it;
    }
}

std::size_t VirtualClock::advance(Duration by)
{
    TimePoint target;
    {
        std::lock_guard lock(mutex_);
        target = now_ + std::max(by, Duration::zero());
    }
    return advanceTo(target);
}

std::size_t VirtualClock::advanceTo(TimePoint when)
{
    std::size_t fired = 0;
    for (;;) {
        Entry entry;
        {
            std::lock_guard lock(mutex_);
            dropCancelledLocked();
            auto it = timers_.begin();
            if (it == timers_.end() || it->first.first > when)
                break;
            const TimePoint due = it->first.first;
            entry = std::move(it->second);
            timers_.erase(it);
            now_ = std::max(now_, due);
            if (entry.repeating) {
                // Re-queued before the callback runs so that it can cancel itself.
                timers_.emplace(Key{due + entry.interval, sequence_++},
                                Entry{entry.interval, true, entry.callback, entry.state});
            } else {
                entry.state->finished = true;
            }
        }
        ++fired;
        entry.callback();
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, when);
    return fired;
}

std::size_t VirtualClock::advanceToNext()
{
    auto next = nextDue();
    if (!next)
        return 0;
    return advanceTo(*next);
}

std::size_t VirtualClock::pendingCount() const
{
    std::lock_guard lock(mutex_);
    std::size_t count = 0;
    for (const auto& [key, entry] : timers_)
        count += entry.state->cancelled ? 0 : 1;
    return count;
}

std::optional<Clock::TimePoint> VirtualClock::nextDue() const
{
    std::lock_guard lock(mutex_);
    for (const auto& [key, entry] : timers_) {
        if (!entry.state->cancelled)
            return key.first;
    }
    return std::nullopt;
}

} // namespace orvane::testing
