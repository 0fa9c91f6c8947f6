#pragma once
// SignalLatch: lets a coroutine wait for background work with a time limit on the injectable
// clock. The work calls release(); the waiter resumes at the first release or time-out.
#include <QCoroTask>
#include <QObject>

#include <chrono>

namespace orvane {

class Clock;

class SignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    bool isReleased() const { return released_; }
    void release()
    {
        if (released_)
            return;
        released_ = true;
        // Direct awaiters of `changed` hear the release; a timed wait hears it once.
        if (timedWaits_ == 0)
            emit changed();
        else
            wake();
    }

    // True when released within `limit` (or before the call).
    QCoro::Task<bool> waitWithin(Clock& clock, std::chrono::milliseconds limit);

signals:
    void changed();

private:
    // Emits `changed` once per suspension: the waiters resume from a queued call, and a second
    // emission before that call ran (release and time-out in one turn) would resume a
    // finished wait.
    void wake()
    {
        if (!waiting_)
            return;
        waiting_ = false;
        emit changed();
    }

    bool released_ = false;
    bool waiting_ = false;
    int timedWaits_ = 0; // waitWithin calls not yet resumed
};

} // namespace orvane
