#include "platform/executor.h"

#include "platform/virtual_engine_clock.h"

namespace nimbra {

namespace {
// Never destroyed: engine threads may still post while the process exits.
std::mutex& mainMutex()
{
    static auto* mutex = new std::mutex();
    return *mutex;
}
std::shared_ptr<MainExecutor>& mainSlot()
{
    static auto* slot = new std::shared_ptr<MainExecutor>();
    return *slot;
}
} // namespace

void setMainExecutor(std::shared_ptr<MainExecutor> executor)
{
    std::lock_guard lock(mainMutex());
    mainSlot() = std::move(executor);
}

std::shared_ptr<MainExecutor> mainExecutor()
{
    std::lock_guard lock(mainMutex());
    return mainSlot();
}

void ManualMainExecutor::post(std::function<void()> work)
{
    {
        std::lock_guard lock(_mutex);
        _queue.push_back(std::move(work));
    }
    _posted.notify_all();
}

bool ManualMainExecutor::isCurrent() const
{
    std::lock_guard lock(_mutex);
    return _runningThread == std::this_thread::get_id();
}

bool ManualMainExecutor::runOne(std::unique_lock<std::mutex>& lock)
{
    if (_queue.empty())
        return false;
    auto work = std::move(_queue.front());
    _queue.pop_front();
    const auto previous = _runningThread;
    _runningThread = std::this_thread::get_id();
    lock.unlock();
    work();
    lock.lock();
    _runningThread = previous;
    return true;
}

std::size_t ManualMainExecutor::runUntilIdle()
{
    std::unique_lock lock(_mutex);
    std::size_t count = 0;
    while (runOne(lock))
        ++count;
    return count;
}

std::size_t ManualMainExecutor::runFor(std::chrono::nanoseconds duration)
{
    if (_clock) {
        const auto target = _clock->now() + duration;
        std::size_t count = runUntilIdle();
        EngineClock::TimePoint next;
        while (_clock->nextDeadline(next) && next <= target) {
            _clock->advanceTo(next);
            count += runUntilIdle();
        }
        _clock->advanceTo(target);
        return count + runUntilIdle();
    }
    const auto deadline = std::chrono::steady_clock::now() + duration;
    std::unique_lock lock(_mutex);
    std::size_t count = 0;
    for (;;) {
        while (runOne(lock))
            ++count;
        if (!_posted.wait_until(lock, deadline, [&] { return !_queue.empty(); }))
            return count;
    }
}

bool ManualMainExecutor::runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(_mutex);
    for (;;) {
        lock.unlock();
        if (done())
            return true;
        lock.lock();
        if (runOne(lock))
            continue;
        // Wake up now and then: `done` may depend on work of other threads that posts nothing.
        const auto wakeAt = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(5));
        _posted.wait_until(lock, wakeAt, [&] { return !_queue.empty(); });
        if (std::chrono::steady_clock::now() >= deadline && _queue.empty()) {
            lock.unlock();
            return done();
        }
    }
}

std::size_t ManualMainExecutor::pendingCount() const
{
    std::lock_guard lock(_mutex);
    return _queue.size();
}

} // namespace nimbra
