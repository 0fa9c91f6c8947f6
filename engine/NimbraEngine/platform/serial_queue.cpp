#include "platform/serial_queue.h"

#include "platform/log_hook.h"
#include "platform/thread_name.h"

#include <asio/bind_executor.hpp>
#include <asio/executor_work_guard.hpp>
#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/strand.hpp>

#include <algorithm>
#include <exception>
#include <thread>
#include <vector>

namespace nimbra {

namespace {
constexpr const char* kPoolThreadName = "nimbra.pool";

void runGuarded(const std::string& owner, const std::function<void()>& work)
{
    try {
        work();
    } catch (const std::exception& e) {
        LogHook::log("[SerialQueue] " + owner + " work item ended with an exception: " + e.what());
    } catch (...) {
        LogHook::log("[SerialQueue] " + owner + " work item ended with an unknown exception");
    }
}
} // namespace

struct EngineThreadPool::Impl {
    asio::io_context context;
    asio::executor_work_guard<asio::io_context::executor_type> guard{context.get_executor()};
    std::vector<std::thread> threads;
};

namespace {
class PoolExecutor : public Executor {
public:
    explicit PoolExecutor(asio::io_context& context) : _context(context) {}
    void post(std::function<void()> work) override
    {
        asio::post(_context, [work = std::move(work)] { runGuarded(kPoolThreadName, work); });
    }

private:
    asio::io_context& _context;
};
} // namespace

EngineThreadPool::EngineThreadPool() : _impl(std::make_unique<Impl>())
{
    const unsigned count = std::max(4u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < count; ++i) {
        _impl->threads.emplace_back([this] {
            setCurrentThreadName(kPoolThreadName);
            _impl->context.run();
        });
        // The pool lives for the whole process; its threads end with it.
        _impl->threads.back().detach();
    }
}

EngineThreadPool& EngineThreadPool::shared()
{
    // Never destroyed: queues may still post during static destruction.
    static EngineThreadPool* pool = new EngineThreadPool();
    return *pool;
}

std::shared_ptr<Executor> EngineThreadPool::concurrent()
{
    static std::shared_ptr<Executor> executor = std::make_shared<PoolExecutor>(_impl->context);
    return executor;
}

std::size_t EngineThreadPool::threadCount() const { return _impl->threads.size(); }

struct SerialQueue::Strand {
    explicit Strand(asio::io_context& context) : strand(asio::make_strand(context)) {}
    asio::strand<asio::io_context::executor_type> strand;
};

SerialQueue::SerialQueue(std::string name, std::shared_ptr<EngineClock> clock)
    : _name(std::move(name)),
      _clock(clock ? std::move(clock) : EngineClock::shared()),
      _strand(std::make_unique<Strand>(EngineThreadPool::shared().impl().context))
{
}

SerialQueue::~SerialQueue() = default;

std::shared_ptr<SerialQueue> SerialQueue::create(std::string name, std::shared_ptr<EngineClock> clock)
{
    return std::shared_ptr<SerialQueue>(new SerialQueue(std::move(name), std::move(clock)));
}

void SerialQueue::post(std::function<void()> work)
{
    // The strand outlives the queue object as long as work is pending (Asio keeps its state),
    // and the item carries its own copy of the name.
    asio::post(_strand->strand, [name = _name, work = std::move(work)] {
        setCurrentThreadName(name);
        runGuarded(name, work);
        setCurrentThreadName(kPoolThreadName);
    });
}

bool SerialQueue::isCurrent() const { return _strand->strand.running_in_this_thread(); }

TimerHandle SerialQueue::postAfter(EngineClock::Duration delay, std::function<void()> work)
{
    std::weak_ptr<SerialQueue> weak = weak_from_this();
    return _clock->scheduleAfter(delay, [weak, work = std::move(work)]() mutable {
        if (auto queue = weak.lock())
            queue->post(std::move(work));
    });
}

} // namespace nimbra
