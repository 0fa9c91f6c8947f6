#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace nimbra {

class VirtualEngineClock;

// Something that runs work items. Work posted from any thread runs later, never inside post().
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> work) = 0;
    // True when the calling thread is running a work item of this executor.
    virtual bool isCurrent() const { return false; }
};

// The engine's main thread, supplied by the host: in the application it posts to the Qt
// main thread; in tests it is a ManualMainExecutor pumped by the test.
class MainExecutor : public Executor {
};

// The process-wide main executor the engine posts its public callbacks to. The host installs
// it before it creates the engine; until then mainExecutor() answers null.
void setMainExecutor(std::shared_ptr<MainExecutor> executor);
std::shared_ptr<MainExecutor> mainExecutor();

// A main executor pumped by hand (tests, command-line tools). Given a VirtualEngineClock,
// runFor() moves that clock instead of waiting in real time.
class ManualMainExecutor : public MainExecutor {
public:
    ManualMainExecutor() = default;
    explicit ManualMainExecutor(std::shared_ptr<VirtualEngineClock> clock) : _clock(std::move(clock)) {}

    void post(std::function<void()> work) override;
    bool isCurrent() const override;

    // Runs queued work, including work queued while running, until the queue is empty.
    // Returns the number of items run.
    std::size_t runUntilIdle();
    // Without a clock: runs work as it arrives (also from other threads) for `duration` of real
    // time. With a virtual clock: runs queued work, then advances the clock timer by timer up
    // to `duration` later, running the work each timer posts before moving on.
    std::size_t runFor(std::chrono::nanoseconds duration);
    // Runs work as it arrives until `done` answers true (checked after each item and at
    // the start) or `limit` of real time has passed. Returns the last answer of `done`.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10));
    std::size_t pendingCount() const;

private:
    bool runOne(std::unique_lock<std::mutex>& lock);

    std::shared_ptr<VirtualEngineClock> _clock;
    mutable std::mutex _mutex;
    std::condition_variable _posted;
    std::deque<std::function<void()>> _queue;
    std::thread::id _runningThread;
};

} // namespace nimbra
