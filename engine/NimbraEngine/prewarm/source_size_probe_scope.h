#pragma once

#include "platform/engine_clock.h"
#include "platform/url_session.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace nimbra {

// The shared state of one race of size probes: the first probe that learns a positive size
// wins, every other transfer is cancelled, and nobody waits past the deadline.
class SourceSizeProbeScope : public std::enable_shared_from_this<SourceSizeProbeScope> {
public:
    SourceSizeProbeScope(double deadlineSeconds, std::shared_ptr<EngineClock> clock = EngineClock::shared());

    // Starts the (suspended) task when the scope is open; false leaves it alone.
    bool admit(const std::shared_ptr<UrlSessionTask>& task);
    void offer(int64_t size);
    void stop();
    void remove(const std::shared_ptr<UrlSessionTask>& task);

    void addWorker();
    void workerEnded();
    // Waits up to `slice` for a change; answers the running worker count.
    int waitForWorkers(std::chrono::milliseconds slice);
    // Waits until `delay` has passed on the scope's clock, the scope's time is up or it is
    // stopped; true when the delay passed with the scope still open and in time.
    bool waitOnClock(EngineClock::Duration delay);

    bool isStopped() const;
    bool pastDeadline() const;
    int64_t size() const;
    double secondsLeft() const;
    EngineClock::TimePoint deadline() const { return _deadline; }

private:
    // Marks the scope stopped and answers the tasks to cancel once the lock is released.
    std::vector<std::shared_ptr<UrlSessionTask>> stopLocked();

    std::shared_ptr<EngineClock> _clock;
    mutable std::mutex _lock;
    std::condition_variable _condition;
    EngineClock::TimePoint _deadline;
    bool _stopped = false;
    int64_t _size = -1;
    int _workers = 0;
    std::map<uint64_t, std::shared_ptr<UrlSessionTask>> _tasks;
};

} // namespace nimbra
