#pragma once
// SignalLatch: lets a coroutine wait for background work with a time limit on the injectable
// clock. The work calls release(); the waiter resumes at the first release or time-out.
#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <coroutine>
#include <vector>

namespace orvane {

class Clock;

class SignalLatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Timed waits still suspended end (false) in a later turn of the loop.
    ~SignalLatch() override;

    bool isReleased() const { return released_; }
    void release()
    {
        if (released_)
            return;
        released_ = true;
        wake();
        emit changed(); // for direct awaiters of `changed`
    }

    // True when released within `limit` (or before the call).
    QCoro::Task<bool> waitWithin(Clock& clock, std::chrono::milliseconds limit);

signals:
    void changed();

private:
    struct Sleep;
    // Resumes every suspended timed wait once, in a later turn of the loop. The resumption is
    // tied to no object, so a wait whose latch is destroyed still ends.
    void wake();

    bool released_ = false;
    std::vector<std::coroutine_handle<>> sleepers_;
};

} // namespace orvane
