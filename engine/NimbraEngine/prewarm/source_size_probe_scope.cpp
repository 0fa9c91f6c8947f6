#include "prewarm/source_size_probe_scope.h"

#include <vector>

namespace nimbra {

SourceSizeProbeScope::SourceSizeProbeScope(double deadlineSeconds, std::shared_ptr<EngineClock> clock)
    : _clock(std::move(clock))
{
    _deadline = _clock->now()
        + std::chrono::duration_cast<EngineClock::Duration>(std::chrono::duration<double>(std::max(0.0, deadlineSeconds)));
}

bool SourceSizeProbeScope::admit(const std::shared_ptr<UrlSessionTask>& task)
{
    {
        std::lock_guard lock(_lock);
        if (_stopped || _clock->now() >= _deadline)
            return false;
        _tasks[task->taskIdentifier()] = task;
    }
    task->resume();
    return true;
}

std::vector<std::shared_ptr<UrlSessionTask>> SourceSizeProbeScope::stopLocked()
{
    _stopped = true;
    std::vector<std::shared_ptr<UrlSessionTask>> running;
    for (auto& [id, task] : _tasks)
        running.push_back(task);
    _condition.notify_all();
    return running;
}

void SourceSizeProbeScope::offer(int64_t size)
{
    if (size < 1)
        return;
    std::vector<std::shared_ptr<UrlSessionTask>> cancelled;
    {
        std::lock_guard lock(_lock);
        if (_stopped || _clock->now() >= _deadline)
            return;
        _size = size;
        cancelled = stopLocked();
    }
    for (auto& task : cancelled)
        task->cancel();
}

void SourceSizeProbeScope::stop()
{
    std::vector<std::shared_ptr<UrlSessionTask>> cancelled;
    {
        std::lock_guard lock(_lock);
        cancelled = stopLocked();
    }
    for (auto& task : cancelled)
        task->cancel();
}

void SourceSizeProbeScope::remove(const std::shared_ptr<UrlSessionTask>& task)
{
    std::lock_guard lock(_lock);
    _tasks.erase(task->taskIdentifier());
}

void SourceSizeProbeScope::addWorker()
{
    std::lock_guard lock(_lock);
    ++_workers;
}

void SourceSizeProbeScope::workerEnded()
{
    std::lock_guard lock(_lock);
    --_workers;
    _condition.notify_all();
}

int SourceSizeProbeScope::waitForWorkers(std::chrono::milliseconds slice)
{
    std::unique_lock lock(_lock);
    if (_workers > 0)
        _condition.wait_for(lock, slice);
    return _workers;
}

bool SourceSizeProbeScope::waitOnClock(EngineClock::Duration delay)
{
    const EngineClock::TimePoint until = std::min(_clock->now() + delay, _deadline);
    std::weak_ptr<SourceSizeProbeScope> weak = weak_from_this();
    auto wake = [weak] {
        if (auto scope = weak.lock()) {
            std::lock_guard lock(scope->_lock);
            scope->_condition.notify_all();
        }
    };
    TimerHandle timer = _clock->scheduleAt(until, wake);
    {
        std::unique_lock lock(_lock);
        _condition.wait(lock, [&] { return _stopped || _clock->now() >= until; });
    }
    timer.cancel();
    std::lock_guard lock(_lock);
    return !_stopped && _clock->now() < _deadline;
}

bool SourceSizeProbeScope::isStopped() const
{
    std::lock_guard lock(_lock);
    return _stopped;
}

bool SourceSizeProbeScope::pastDeadline() const { return _clock->now() >= _deadline; }

int64_t SourceSizeProbeScope::size() const
{
    std::lock_guard lock(_lock);
    return _size;
}

double SourceSizeProbeScope::secondsLeft() const
{
    auto left = _deadline - _clock->now();
    return left.count() <= 0 ? 0.0 : std::chrono::duration<double>(left).count();
}

} // namespace nimbra
