#include "platform/blocking_pool.h"

#include "platform/log_hook.h"
#include "platform/thread_name.h"

#include <exception>
#include <thread>

namespace nimbra {

namespace {
thread_local const BlockingPool* t_currentPool = nullptr;
}

std::shared_ptr<BlockingPool> BlockingPool::shared()
{
    static std::shared_ptr<BlockingPool>* pool = new std::shared_ptr<BlockingPool>(create("nimbra.blocking"));
    return *pool;
}

std::shared_ptr<BlockingPool> BlockingPool::create(std::string threadName, std::size_t maximumThreads,
                                                   std::chrono::milliseconds idleRetirement)
{
    return std::shared_ptr<BlockingPool>(new BlockingPool(std::move(threadName), maximumThreads, idleRetirement));
}

BlockingPool::BlockingPool(std::string threadName, std::size_t maximumThreads, std::chrono::milliseconds idleRetirement)
    : _threadName(std::move(threadName)), _maximumThreads(maximumThreads ? maximumThreads : 1), _idleRetirement(idleRetirement)
{
}

BlockingPool::~BlockingPool()
{
    std::unique_lock lock(_mutex);
    _stopping = true;
    _wake.notify_all();
    // Threads finish their current item and the queued ones before they leave.
    _allGone.wait(lock, [this] { return _threads == 0; });
}

void BlockingPool::post(std::function<void()> work)
{
    std::lock_guard lock(_mutex);
    _queue.push_back(std::move(work));
    if (_idle >= _queue.size()) {
        _wake.notify_one();
        return;
    }
    if (_threads < _maximumThreads) {
        ++_threads;
        std::thread([this] { workerLoop(); }).detach();
    }
}

bool BlockingPool::isCurrent() const { return t_currentPool == this; }

std::size_t BlockingPool::threadCount() const
{
    std::lock_guard lock(_mutex);
    return _threads;
}

std::size_t BlockingPool::idleCount() const
{
    std::lock_guard lock(_mutex);
    return _idle;
}

void BlockingPool::workerLoop()
{
    setCurrentThreadName(_threadName);
    t_currentPool = this;
    std::unique_lock lock(_mutex);
    for (;;) {
        if (!_queue.empty()) {
            auto work = std::move(_queue.front());
            _queue.pop_front();
            lock.unlock();
            try {
                work();
            } catch (const std::exception& e) {
                LogHook::log("[BlockingPool] " + _threadName + " work item ended with an exception: " + e.what());
            } catch (...) {
                LogHook::log("[BlockingPool] " + _threadName + " work item ended with an unknown exception");
            }
            lock.lock();
            continue;
        }
        if (_stopping)
            break;
        ++_idle;
        const bool woke = _wake.wait_for(lock, _idleRetirement, [this] { return !_queue.empty() || _stopping; });
        --_idle;
        if (!woke)
            break;
    }
    --_threads;
    t_currentPool = nullptr;
    if (_threads == 0)
        _allGone.notify_all();
}

} // namespace nimbra
