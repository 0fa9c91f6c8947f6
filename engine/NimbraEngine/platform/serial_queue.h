#pragma once

#include "platform/engine_clock.h"
#include "platform/executor.h"

#include <functional>
#include <future>
#include <memory>
#include <string>
#include <type_traits>

namespace nimbra {

// The engine's shared worker threads ("nimbra.pool"), on which serial queues run. The
// threads are created on first use and kept for the life of the process.
class EngineThreadPool {
public:
    static EngineThreadPool& shared();
    // An executor that runs work concurrently on the pool.
    std::shared_ptr<Executor> concurrent();
    std::size_t threadCount() const;

    struct Impl;
    Impl& impl() { return *_impl; }

private:
    EngineThreadPool();
    std::unique_ptr<Impl> _impl;
};

// A named serial queue: work items run one at a time, in the order posted, on the engine's
// pool threads (an Asio strand). While an item runs, the thread carries the queue's name
// (cut to Linux's 15 characters). Delayed work waits for the queue's EngineClock.
class SerialQueue : public Executor, public std::enable_shared_from_this<SerialQueue> {
public:
    static std::shared_ptr<SerialQueue> create(std::string name,
                                               std::shared_ptr<EngineClock> clock = EngineClock::shared());
    ~SerialQueue() override;

    const std::string& name() const { return _name; }
    const std::shared_ptr<EngineClock>& clock() const { return _clock; }

    void post(std::function<void()> work) override;
    bool isCurrent() const override;

    // Posts `work` once `delay` has passed on the queue's clock; cancel the handle to drop it.
    TimerHandle postAfter(EngineClock::Duration delay, std::function<void()> work);

    // Runs `work` on the queue and waits for its result (exceptions are rethrown here).
    // Called from the queue itself it runs inline, so it never deadlocks on its own queue; two
    // queues that sync() into each other still can, as can many pool threads all blocked in
    // sync(): blocking waits belong on the BlockingPool.
    template <typename F>
    auto sync(F&& work) -> std::invoke_result_t<F>
    {
        using R = std::invoke_result_t<F>;
        if (isCurrent())
            return work();
        std::packaged_task<R()> task(std::forward<F>(work));
        auto future = task.get_future();
        auto shared = std::make_shared<std::packaged_task<R()>>(std::move(task));
        post([shared] { (*shared)(); });
        return future.get();
    }

private:
    SerialQueue(std::string name, std::shared_ptr<EngineClock> clock);
    struct Strand;
    std::string _name;
    std::shared_ptr<EngineClock> _clock;
    std::unique_ptr<Strand> _strand;
};

} // namespace nimbra
