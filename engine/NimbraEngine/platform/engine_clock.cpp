#include "platform/engine_clock.h"

#include "platform/thread_name.h"

namespace nimbra {

void TimerHandle::cancel()
{
    if (!_state)
        return;
    std::function<void()> released;
    {
        std::lock_guard lock(_state->mutex);
        _state->cancelled.store(true);
        released = std::move(_state->fire); // release captured resources now, outside the lock
        _state->fire = nullptr;
    }
}

bool TimerHandle::isActive() const { return _state && !_state->cancelled.load() && !_state->fired.load(); }

TimerHandle TimerQueue::add(EngineClock::TimePoint deadline, std::function<void()> fire)
{
    auto state = std::make_shared<TimerState>();
    state->fire = std::move(fire);
    std::lock_guard lock(mutex);
    _timers.emplace(std::make_pair(deadline, _sequence++), state);
    return TimerHandle(state);
}

std::shared_ptr<TimerState> TimerQueue::popDue(EngineClock::TimePoint limit)
{
    std::lock_guard lock(mutex);
    while (!_timers.empty()) {
        auto it = _timers.begin();
        if (it->first.first > limit)
            return nullptr;
        auto state = std::move(it->second);
        _timers.erase(it);
        if (!state->cancelled.load())
            return state;
    }
    return nullptr;
}

bool TimerQueue::earliest(EngineClock::TimePoint& deadline)
{
    std::lock_guard lock(mutex);
    while (!_timers.empty() && _timers.begin()->second->cancelled.load())
        _timers.erase(_timers.begin());
    if (_timers.empty())
        return false;
    deadline = _timers.begin()->first.first;
    return true;
}

std::size_t TimerQueue::size()
{
    std::lock_guard lock(mutex);
    std::size_t count = 0;
    for (auto& [key, state] : _timers)
        if (!state->cancelled.load())
            ++count;
    return count;
}

void TimerQueue::fire(const std::shared_ptr<TimerState>& state)
{
    std::function<void()> fire;
    {
        std::lock_guard lock(state->mutex);
        if (state->cancelled.load() || state->fired.exchange(true))
            return;
        fire = std::move(state->fire);
        state->fire = nullptr;
    }
    if (fire)
        fire();
}

TimerHandle EngineClock::scheduleAfter(Duration delay, std::function<void()> fire)
{
    return scheduleAt(now() + delay, std::move(fire));
}

TimerHandle EngineClock::after(Duration delay, const std::shared_ptr<Executor>& executor, std::function<void()> work)
{
    std::weak_ptr<Executor> weak = executor;
    return scheduleAfter(delay, [weak, work = std::move(work)]() mutable {
        if (auto target = weak.lock())
            target->post(std::move(work));
    });
}

bool EngineClock::sleepFor(Duration delay, const CancellationToken& token)
{
    struct Wait {
        std::mutex mutex;
        std::condition_variable cv;
        bool elapsed = false;
        bool cancelled = false;
    };
    auto wait = std::make_shared<Wait>();
    if (token.isCancelled())
        return false;
    if (delay <= Duration::zero())
        return true;
    TimerHandle timer = scheduleAfter(delay, [wait] {
        std::lock_guard lock(wait->mutex);
        wait->elapsed = true;
        wait->cv.notify_all();
    });
    auto registration = token.onCancel([wait] {
        std::lock_guard lock(wait->mutex);
        wait->cancelled = true;
        wait->cv.notify_all();
    });
    std::unique_lock lock(wait->mutex);
    wait->cv.wait(lock, [&] { return wait->elapsed || wait->cancelled; });
    const bool elapsed = wait->elapsed;
    lock.unlock();
    timer.cancel();
    return elapsed;
}

double EngineClock::nowSeconds() const
{
    return std::chrono::duration<double>(now().time_since_epoch()).count();
}

namespace {
// Never destroyed: detached pool threads may still read the clock while the process exits.
std::mutex& sharedClockMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::shared_ptr<EngineClock>& sharedClockSlot()
{
    static auto* slot = new std::shared_ptr<EngineClock>();
    return *slot;
}
} // namespace

std::shared_ptr<EngineClock> EngineClock::shared()
{
    std::lock_guard lock(sharedClockMutex());
    auto& slot = sharedClockSlot();
    if (!slot)
        slot = std::make_shared<SystemEngineClock>();
    return slot;
}

void EngineClock::setShared(std::shared_ptr<EngineClock> clock)
{
    std::lock_guard lock(sharedClockMutex());
    sharedClockSlot() = std::move(clock);
}

SystemEngineClock::SystemEngineClock() : _thread([this] { run(); }) {}

SystemEngineClock::~SystemEngineClock()
{
    {
        std::lock_guard lock(_timers.mutex);
        _stopping = true;
    }
    _changed.notify_all();
    _thread.join();
}

EngineClock::TimePoint SystemEngineClock::now() const
{
    return std::chrono::time_point_cast<Duration>(std::chrono::steady_clock::now());
}

TimerHandle SystemEngineClock::scheduleAt(TimePoint deadline, std::function<void()> fire)
{
    TimerHandle handle = _timers.add(deadline, std::move(fire));
    _changed.notify_all();
    return handle;
}

void SystemEngineClock::run()
{
    setCurrentThreadName("nimbra.timers");
    for (;;) {
        while (auto due = _timers.popDue(now()))
            TimerQueue::fire(due);
        TimePoint next;
        const bool haveNext = _timers.earliest(next);
        std::unique_lock lock(_timers.mutex);
        if (_stopping)
            return;
        if (haveNext)
            _changed.wait_until(lock, next);
        else
            _changed.wait(lock);
        if (_stopping)
            return;
    }
}

} // namespace nimbra
