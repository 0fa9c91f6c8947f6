#pragma once

#include "platform/cancellation.h"
#include "platform/executor.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace nimbra {

class TimerState;

// A scheduled timer; cancel() makes sure it does not fire (if it has not started firing).
class TimerHandle {
public:
    TimerHandle() = default;
    explicit TimerHandle(std::shared_ptr<TimerState> state) : _state(std::move(state)) {}
    void cancel();
    bool isActive() const;

private:
    std::shared_ptr<TimerState> _state;
};

// The clock every engine timer, time-out and sleep runs on. The engine never reads the wall
// clock or sleeps directly, so tests can drive time with a VirtualEngineClock.
class EngineClock {
public:
    using Duration = std::chrono::nanoseconds;
    using TimePoint = std::chrono::time_point<std::chrono::steady_clock, Duration>;

    virtual ~EngineClock() = default;

    // Monotonic time.
    virtual TimePoint now() const = 0;
    // Runs `fire` once the clock reaches `deadline`. It runs on the clock's own timer thread
    // (or the thread advancing a virtual clock) and must be short: post real work elsewhere.
    virtual TimerHandle scheduleAt(TimePoint deadline, std::function<void()> fire) = 0;

    TimerHandle scheduleAfter(Duration delay, std::function<void()> fire);
    // Posts `work` to `executor` once `delay` has passed on this clock. Nothing runs when the
    // executor is gone by then.
    TimerHandle after(Duration delay, const std::shared_ptr<Executor>& executor, std::function<void()> work);
    // Blocks the calling thread until `delay` has passed on this clock or `token` is cancelled.
    // Returns true when the time passed, false when cancelled.
    bool sleepFor(Duration delay, const CancellationToken& token = {});
    double nowSeconds() const;

    // The process-wide clock (a SystemEngineClock unless one was installed).
    static std::shared_ptr<EngineClock> shared();
    static void setShared(std::shared_ptr<EngineClock> clock);
};

// Shared machinery: timers ordered by deadline, then by scheduling order.
class TimerQueue {
public:
    struct Due {
        std::shared_ptr<TimerState> state;
    };
    TimerHandle add(EngineClock::TimePoint deadline, std::function<void()> fire);
    // Removes and returns the earliest timer due at or before `limit`.
    std::shared_ptr<TimerState> popDue(EngineClock::TimePoint limit);
    bool earliest(EngineClock::TimePoint& deadline);
    std::size_t size();
    static void fire(const std::shared_ptr<TimerState>& state);

    std::mutex mutex;

private:
    std::multimap<std::pair<EngineClock::TimePoint, std::uint64_t>, std::shared_ptr<TimerState>> _timers;
    std::uint64_t _sequence = 0;
};

class TimerState {
public:
    std::mutex mutex; // guards `fire` between cancel() and firing
    std::function<void()> fire;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> fired{false};
};

// The real monotonic clock, with one timer thread ("nimbra.timers").
class SystemEngineClock : public EngineClock {
public:
    SystemEngineClock();
    ~SystemEngineClock() override;

    TimePoint now() const override;
    TimerHandle scheduleAt(TimePoint deadline, std::function<void()> fire) override;

private:
    void run();

    TimerQueue _timers;
    std::condition_variable _changed;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace nimbra
