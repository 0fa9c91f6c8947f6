#include "segment_cache/slow_serve_signal.h"

#include "segment_cache/clock_condition.h"

#include <utility>

namespace nimbra {

SlowServeSignal::SlowServeSignal(std::function<void()> action, std::shared_ptr<EngineClock> clock)
    : _action(std::move(action)), _queue(SerialQueue::create("nimbra.slowserve.timer", std::move(clock)))
{
}

std::shared_ptr<SlowServeSignal> SlowServeSignal::create(double delaySeconds, std::function<void()> action,
                                                         std::shared_ptr<EngineClock> clock)
{
    std::shared_ptr<SlowServeSignal> signal(new SlowServeSignal(std::move(action), clock ? clock : EngineClock::shared()));
    std::weak_ptr<SlowServeSignal> weak = signal;
    std::lock_guard guard(signal->_lock);
    signal->_timer = signal->_queue->postAfter(ClockCondition::seconds(delaySeconds), [weak] {
        if (auto alive = weak.lock())
            alive->fire();
    });
    return signal;
}

SlowServeSignal::~SlowServeSignal()
{
    if (_timer)
        _timer->cancel();
}

void SlowServeSignal::fire()
{
    std::lock_guard guard(_lock);
    if (_completed)
        return;
    if (_action)
        _action();
    if (_timer)
        _timer->cancel();
    _timer.reset();
}

void SlowServeSignal::complete()
{
    std::optional<TimerHandle> timer;
    {
        std::lock_guard guard(_lock);
        _completed = true;
        timer = std::exchange(_timer, std::nullopt);
    }
    if (timer)
        timer->cancel();
}

} // namespace nimbra
