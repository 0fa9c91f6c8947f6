#pragma once

#include "platform/executor.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace nimbra {

// An elastic pool for calls that block (socket waits, file system work, blocking FFmpeg
// calls): a work item never waits for another to finish while the pool is below its ceiling,
// because a new thread starts whenever no thread is idle. Idle threads retire after a while.
class BlockingPool : public Executor, public std::enable_shared_from_this<BlockingPool> {
public:
    static std::shared_ptr<BlockingPool> shared();

    static std::shared_ptr<BlockingPool> create(std::string threadName, std::size_t maximumThreads = 256,
                                                std::chrono::milliseconds idleRetirement = std::chrono::seconds(30));
    ~BlockingPool() override;

    void post(std::function<void()> work) override;
    bool isCurrent() const override;

    std::size_t threadCount() const;
    std::size_t idleCount() const;

private:
    BlockingPool(std::string threadName, std::size_t maximumThreads, std::chrono::milliseconds idleRetirement);
    void workerLoop();

    const std::string _threadName;
    const std::size_t _maximumThreads;
    const std::chrono::milliseconds _idleRetirement;
    mutable std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _allGone;
    std::deque<std::function<void()>> _queue;
    std::size_t _threads = 0;
    std::size_t _idle = 0;
    bool _stopping = false;
};

} // namespace nimbra
