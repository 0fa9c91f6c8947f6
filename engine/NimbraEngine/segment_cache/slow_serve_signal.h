#pragma once

#include "platform/engine_clock.h"
#include "platform/serial_queue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nimbra {

// Runs an action once when a segment fetch has not finished within a delay (the server then
// sends its response header early). complete() guarantees the action will not run any more:
// it waits for an action already running, since the action runs under the signal's lock.
// The action must not call complete() on its own signal.
class SlowServeSignal : public std::enable_shared_from_this<SlowServeSignal> {
public:
    static std::shared_ptr<SlowServeSignal> create(double delaySeconds, std::function<void()> action,
                                                   std::shared_ptr<EngineClock> clock = EngineClock::shared());
    ~SlowServeSignal();

    void complete();

private:
    SlowServeSignal(std::function<void()> action, std::shared_ptr<EngineClock> clock);
    void fire();

    std::mutex _lock;
    bool _completed = false;
    std::function<void()> _action;
    std::shared_ptr<SerialQueue> _queue;
    std::optional<TimerHandle> _timer;
};

} // namespace nimbra
